// Fixtures made by Debian's tools once per build tree, and the comparison
// of two decoded pictures, for the tests of the library codecs.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

#include "ImageTestSupport.h"

// The file name in the test data folder, made by the command when missing:
// "OUT" in the command stands for the file being made, "DIR/" for the test
// data folder. Parallel test processes each make their own copy and rename
// it into place, so no test reads a half-written fixture.
inline std::string MadeFixture(const std::string& name, const std::string& command) {
  std::string path = TestDir() + "/" + name;
  if (ReadFileBytes(path).empty()) {
    std::string own = TestDir() + "/" + std::to_string(getpid()) + "-" + name;
    std::string full = command;
    for (size_t at; (at = full.find("OUT")) != std::string::npos;) full.replace(at, 3, "'" + own + "'");
    for (size_t at; (at = full.find("DIR/")) != std::string::npos;) full.replace(at, 4, TestDir() + "/");
    EXPECT_TRUE(RunTool("(" + full + ")")) << full;
    EXPECT_EQ(std::rename(own.c_str(), path.c_str()), 0) << full;
  }
  return path;
}

// The largest byte difference between two BGR24 or BGRA32 pictures; -1 when
// their formats or sizes differ.
inline int MaxBufferDifference(LImageBuffer& a, LImageBuffer& b) {
  if (a.width != b.width || a.height != b.height || a.format != b.format) return -1;
  int bpp = a.format == kPixelBgra32 ? 4 : 3, worst = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width * bpp; ++x)
      worst = std::max(worst, std::abs(a.GetBits()[a.stride0 * y + x] - b.GetBits()[b.stride0 * y + x]));
  return worst;
}
