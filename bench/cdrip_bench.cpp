// CD ripping on the simulated drive: ten minutes of audio (45000 sectors)
// through the READ CD loop and the conversion into a sink that keeps
// nothing. The counter "realtime" is audio seconds per second of ripping.
#include <benchmark/benchmark.h>

#include "audio/cd/CdRip.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/testing/SimulatedOpticalDrive.h"

namespace {

class LCountingSink final : public LAudioSink {
 public:
  LCountingSink() { channels = 2; }
  void Write(const float* buffer, int64_t frames) override {
    framesWritten += frames;
    checksum += buffer[0];
  }
  float checksum = 0;
};

void BM_CdRipTenMinutes(benchmark::State& state) {
  LSimulatedOpticalDrive drive;
  SetOpticalDriveSet(&drive);
  LSilentProgressSink sink;
  const int32_t kSectors = 45000;
  int64_t frames = 0;
  for (auto _ : state) {
    LCountingSink* counting = new LCountingSink();
    LAudioSinkRef held(counting);
    LCdRipJob job;
    PrepareCdRipJob(&job, 0, 0, kSectors, &held, u"Track 1");
    if (RipCdSectors(&sink, &job) != 0) state.SkipWithError("rip failed");
    frames += counting->framesWritten;
    benchmark::DoNotOptimize(counting->checksum);
  }
  SetOpticalDriveSet(nullptr);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
  state.counters["readsInFlight"] = drive.mostReadsInFlight;
}
BENCHMARK(BM_CdRipTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
