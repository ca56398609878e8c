// Reading a WAV file as float samples against sox: ten minutes of 44.1 kHz
// stereo 16-bit audio converted to 32-bit floats and written to /dev/null,
// by OpenWavFileSource and by `sox x.wav -t f32 -`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "base/AudioSink.h"

namespace {

constexpr int64_t kFrames = 44100LL * 600;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The WAV file, written once per run with the system's own writer.
const std::string& WavFile() {
  static std::string path;
  if (path.empty()) {
    char folder[] = "/tmp/roduvido-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    path = std::string(folder) + "/ten-minutes.wav";
    LAudioSinkRef sink;
    CreateWavFileWriter(&sink, Wide(path).c_str(), 44100, 2, 16);
    std::vector<float> block(2 * 8192);
    uint32_t seed = 1;
    for (int64_t done = 0; done < kFrames;) {
      int64_t n = std::min<int64_t>(8192, kFrames - done);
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

void BM_WavToFloat(benchmark::State& state) {
  const std::u16string path = Wide(WavFile());
  int sinkFd = open("/dev/null", O_WRONLY);
  std::vector<float> block(2 * 8192);
  for (auto _ : state) {
    LAudioSourceRef stream;
    OpenWavFileSource(&stream, path.c_str());
    while (stream->GetPosition() < stream->GetLength()) {
      stream->Read(block.data(), 8192);
      if (write(sinkFd, block.data(), block.size() * sizeof(float)) < 0) std::abort();
    }
  }
  close(sinkFd);
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_WavToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxToFloat(benchmark::State& state) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) {
    state.SkipWithError("sox is not installed (scripts/packages.txt)");
    return;
  }
  const std::string command = "sox '" + WavFile() + "' -t f32 - > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_SoxToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
