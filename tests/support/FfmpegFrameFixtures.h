// Raw frames made by Debian's ffmpeg from its lavfi test sources, once per
// build tree under RODUVIDO_TEST_DATA (written to a temporary name, then
// renamed, so a parallel run never reads half a file).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace frame_fixtures {

inline std::string Folder() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string folder = std::string(root && *root ? root : "testdata") + "/frame";
  for (size_t at = 0; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    mkdir(folder.substr(0, at).c_str(), 0755);
  }
  return folder;
}

inline bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// One testsrc2 frame of width x height in the ffmpeg pixel format, or empty
// when ffmpeg is missing or fails.
inline std::vector<uint8_t> TestSource2Frame(int width, int height, const std::string& pixelFormat) {
  const std::string name =
      Folder() + "/testsrc2_" + std::to_string(width) + "x" + std::to_string(height) + "_" + pixelFormat + ".raw";
  struct stat facts {};
  if (stat(name.c_str(), &facts) != 0) {
    const std::string temporary = name + ".part" + std::to_string(getpid());
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=s=" + std::to_string(width) + "x" +
                                std::to_string(height) + ":d=1 -frames:v 1 -pix_fmt " + pixelFormat +
                                " -f rawvideo '" + temporary + "'";
    if (std::system(command.c_str()) != 0 || std::rename(temporary.c_str(), name.c_str()) != 0) return {};
  }
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace frame_fixtures
