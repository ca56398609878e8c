// One scratch folder per test process: the program's user folders, the
// media ffmpeg made, and the registrations main() makes, done once.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "main/ProgramServices.h"

namespace program_test {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr double kRate = 25.0;
constexpr int64_t kClipMs = 2000;

inline bool RunFfmpeg(const std::string& arguments) {
  return std::system(("ffmpeg -v error -y " + arguments + " 2>&1").c_str()) == 0;
}

// ffmpeg's decode of a file's sound at 48 kHz stereo as floats (through the
// scratch file named); empty when ffmpeg fails.
inline std::vector<float> DecodeSound48k(const std::string& file, const std::string& scratch) {
  std::vector<float> values;
  if (!RunFfmpeg("-i '" + file + "' -map 0:a -ac 2 -ar 48000 -f f32le '" + scratch + "'")) return values;
  FILE* f = std::fopen(scratch.c_str(), "rb");
  if (!f) return values;
  float block[4096];
  for (size_t n; (n = std::fread(block, sizeof(float), 4096, f)) > 0;) values.insert(values.end(), block, block + n);
  std::fclose(f);
  return values;
}

struct ProgramWorld {
  ScratchFolder folder;  // NOLINT
  std::string first, second, tone, still, wide;
  bool mediaMade = false;

  ProgramWorld() {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
      setenv(name, folder.Native().c_str(), 1);
    RegisterProgramServices();
    first = folder.Native("first.mov");
    second = folder.Native("second.mov");
    tone = folder.Native("tone.wav");
    still = folder.Native("still.png");
    wide = folder.Native("wide.mov");
    mediaMade = Make(first, "testsrc", 440) && Make(second, "testsrc2", 880) &&
                Make(wide, "testsrc", 550, kWidth, kWidth * 9 / 16) &&
                RunFfmpeg("-f lavfi -i sine=frequency=660:sample_rate=48000:duration=1 -ac 2 '" + tone + "'") &&
                RunFfmpeg("-f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 '" + still + "'");
  }
  // A clip of kClipMs: the test picture (w x h) and a 48 kHz stereo tone.
  static bool Make(const std::string& path, const char* picture, int32_t tone, int32_t w = kWidth,
                   int32_t h = kHeight) {
    const std::string seconds = std::to_string(kClipMs / 1000);
    return RunFfmpeg("-f lavfi -i " + std::string(picture) + "=size=" + std::to_string(w) + "x" +
                     std::to_string(h) + ":rate=25:duration=" + seconds + " -f lavfi -i sine=frequency=" +
                     std::to_string(tone) + ":sample_rate=48000:duration=" + seconds +
                     " -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le '" + path + "'");
  }
};

inline ProgramWorld& World() {
  static ProgramWorld world;
  return world;
}

}  // namespace program_test
