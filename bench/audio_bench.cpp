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

#include "TenMinuteWav.h"
#include "audio/WavReader.h"

namespace {

constexpr int64_t kFrames = kTenMinuteFrames;

void BM_WavToFloat(benchmark::State& state) {
  const std::u16string path = BenchWide(TenMinuteWav());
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
  const std::string command = "sox '" + TenMinuteWav() + "' -t f32 - > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_SoxToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
