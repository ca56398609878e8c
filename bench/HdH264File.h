// The 1080p H.264 file the media benchmarks decode: three seconds of
// 1920 x 1080 at 25 fps with B-frames, made once per run with ffmpeg into a
// private temporary folder that is removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline const std::string& HdH264File() {
  static std::string path;
  if (path.empty()) {
    char folder[] = "/tmp/roduvido-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    path = std::string(folder) + "/hd.mp4";
    std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=3 -c:v libx264 "
                       "-preset veryfast -g 50 -bf 2 -pix_fmt yuv420p '" + path + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    std::atexit([] {
      unlink(path.c_str());
      rmdir(path.substr(0, path.rfind('/')).c_str());
    });
  }
  return path;
}
