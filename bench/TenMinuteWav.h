// The ten-minute 44.1 kHz stereo 16-bit WAV file the audio benchmarks read,
// written once per run with the system's own writer into a temporary folder
// that is removed at exit.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/WavWriter.h"
#include "base/media/AudioSink.h"

inline constexpr int64_t kTenMinuteFrames = 44100LL * 600;

inline std::u16string BenchWide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline const std::string& TenMinuteWav() {
  static std::string path;
  if (path.empty()) {
    char folder[] = "/tmp/roduvido-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    path = std::string(folder) + "/ten-minutes.wav";
    LAudioSinkRef sink;
    CreateWavFileWriter(&sink, BenchWide(path).c_str(), 44100, 2, 16);
    std::vector<float> block(2 * 8192);
    uint32_t seed = 1;
    for (int64_t done = 0; done < kTenMinuteFrames;) {
      int64_t n = std::min<int64_t>(8192, kTenMinuteFrames - done);
      for (int64_t i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        float tone = 0.5f * std::sin(static_cast<float>(done + i) * 0.0627f);
        block[2 * i] = tone + static_cast<float>(seed >> 16) / 655360.0f;
        block[2 * i + 1] = -tone;
      }
      sink->Write(block.data(), n);
      done += n;
    }
    sink.Clear();
    std::atexit([] {
      unlink(path.c_str());
      rmdir(path.substr(0, path.rfind('/')).c_str());
    });
  }
  return path;
}
