// The allocation-free readers of kernel text files.
#include <sys/sysinfo.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/ProcFile.h"

namespace {

// The callback is a plain function and cannot capture, so the vector travels through the context
// pointer. Returning true asks for the next line.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  PlatformForEachFileLine(
      path.c_str(),
      [](const char* line, size_t length, void* context) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(line, length);
        return true;
      },
      &lines);
  return lines;
}

}  // namespace

// The 5000 letters are cut to 4095 and the rest is dropped, not handed out as another line, so the
// file gives four lines. The empty line counts as one of them.
TEST(ProcFile, LinesAreSplitCutWhenTooLongAndTheLastNeedsNoLineEnd) {
  ScratchFolder folder;
  std::string longLine(5000, 'x');
  WriteBytes(folder.Native("f"), "one\n\n" + longLine + "\nlast");
  std::vector<std::string> lines = Lines(folder.Native("f"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(4095, 'x'));
  EXPECT_EQ(lines[3], "last");
  EXPECT_FALSE(PlatformForEachFileLine(folder.Native("missing").c_str(),
                                       [](const char*, size_t, void*) { return true; }, nullptr));
}

// 16 kB becomes 16384, while the 3 without a unit stays 3. MemTotalx must not match MemTotal,
// although it begins the same. A field without a number is not found and leaves its variable at 7.
TEST(ProcFile, FieldsInKilobytesBecomeBytes) {
  ScratchFolder folder;
  WriteBytes(folder.Native("meminfo"), "MemTotal:       16 kB\nSwapFree: 3\nMemTotalx: 99 kB\nBroken:\n");
  uint64_t total = 0, swap = 0, broken = 7;
  LProcField fields[] = {{"MemTotal", &total, false}, {"SwapFree", &swap, false}, {"Broken", &broken, false}};
  ASSERT_TRUE(PlatformReadProcFields(folder.Native("meminfo").c_str(), fields, 3));
  EXPECT_EQ(total, 16u * 1024);
  EXPECT_EQ(swap, 3u);
  EXPECT_FALSE(fields[2].found);
  EXPECT_EQ(broken, 7u);
}

TEST(ProcFile, KernelMemoryTotalMatchesSysinfo) {
  uint64_t total = 0;
  LProcField fields[] = {{"MemTotal", &total, false}};
  ASSERT_TRUE(PlatformReadProcFields("/proc/meminfo", fields, 1));
  struct sysinfo info;
  ASSERT_EQ(sysinfo(&info), 0);
  // Sysinfo counts memory in units of mem_unit bytes; the product is taken in 64 bits so that it
  // cannot overflow.
  EXPECT_EQ(total, uint64_t{info.totalram} * info.mem_unit);
}
