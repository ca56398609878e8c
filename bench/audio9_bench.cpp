// Level measurement against ffmpeg's ebur128 filter over ten minutes of
// 44.1 kHz stereo, and capture through the ring input from a device paced
// faster than real time (frames dropped are counted).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "TenMinuteWav.h"
#include "audio/LevelMeasure.h"
#include "audio/SoundDevice.h"
#include "audio/WavReader.h"
#include "audio/record/SoundRecorder.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/PcmInput.h"

namespace {

void Measure(benchmark::State& state, int32_t type) {
  const std::u16string path = BenchWide(TenMinuteWav());
  float level = 0;
  for (auto _ : state) {
    LAudioSourceRef stream;
    OpenWavFileSource(&stream, path.c_str());
    LSilentProgressSink progress;
    if (MeasureAudioLevel(&progress, stream, &level, type, u"", 0.99f, 50) != 0) state.SkipWithError("failed");
  }
  state.counters["level"] = level;
}

void BM_MeasureLoudness(benchmark::State& state) { Measure(state, kLevelLoudness); }
BENCHMARK(BM_MeasureLoudness)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeasureTruePeak(benchmark::State& state) { Measure(state, kLevelTruePeak); }
BENCHMARK(BM_MeasureTruePeak)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegEbur128TruePeak(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed (scripts/packages.txt)");
    return;
  }
  const std::string command =
      "ffmpeg -nostdin -loglevel quiet -i '" + TenMinuteWav() + "' -af ebur128=peak=true -f null - ";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegEbur128TruePeak)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 48 kHz stereo device that delivers a period every 10 ms of its own
// clock, which runs `speed` times faster than the wall clock.
class LPacedCapture : public LPcmInput {
 public:
  LPacedCapture(int64_t frames, int speed) : total(frames), speed(speed) {}
  int32_t Configure(LPcmConfig* config) override {
    if (config->rate != 48000 || config->channels != 2 || config->format != kPcmFormatFloat) return kPcmErrorFormat;
    return 0;
  }
  bool Start() override {
    begin = std::chrono::steady_clock::now();
    return true;
  }
  void Stop() override {}
  int64_t Read(void* data, int64_t frames, uint32_t ms) override {
    if (position >= total) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return 0;
    }
    // The device's buffer fills with time: what is due now.
    const auto due = begin + std::chrono::microseconds((position + 480) * 1000000 / 48000 / speed);
    std::this_thread::sleep_until(due);
    const int64_t n = std::min<int64_t>({frames, 480, total - position});
    auto* out = static_cast<float*>(data);
    for (int64_t i = 0; i < n * 2; ++i) out[i] = 0.25f;
    position += n;
    return n;
  }
  int64_t Overruns() const override { return 0; }
  void GetNativeFormat(int32_t* rate, int32_t* channels) override {
    *rate = 48000;
    *channels = 2;
  }
  int64_t total;
  int speed;
  int64_t position = 0;
  std::chrono::steady_clock::time_point begin;
};

int64_t gPacedFrames = 0;
int gPacedSpeed = 1;
LPcmInput* OpenPaced(const char*) { return new LPacedCapture(gPacedFrames, gPacedSpeed); }
void OneInput(bool output, std::vector<LSoundHint>* hints) {
  hints->clear();
  if (!output) hints->push_back({"paced", "Paced Device"});
}

// Ten minutes of capture at 48 kHz stereo into a WAV file; the argument is
// how much faster than real time the device runs.
void BM_CaptureTenMinutes(benchmark::State& state) {
  gPacedFrames = 48000LL * 600;
  gPacedSpeed = static_cast<int>(state.range(0));
  SetSoundInputOpener(&OpenPaced);
  SetSoundHintLister(&OneInput);
  int64_t dropped = 0, written = 0;
  for (auto _ : state) {
    LSoundRecorder recorder;
    LSoundInputDevice device;
    device.kind = 2;
    device.listIndex = 2;
    recorder.SetDevice(device);
    LAudioSinkRef sink;
    CreateFloatWavFileWriter(&sink, BenchWide(TenMinuteWav() + ".capture.wav").c_str(), 48000, 2);
    int64_t none = 0, silence = 216000000;
    int8_t threshold = -127;
    recorder.Start(sink, &none, &threshold, &silence, kRecordAtOnce);
    while (recorder.EndPosition() < 600000 && recorder.State() != kRecorderIdle)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dropped = recorder.input.ring.droppedFrames.load();
    written = sink->framesWritten;
    recorder.Stop();
  }
  SetSoundInputOpener(nullptr);
  SetSoundHintLister(nullptr);
  state.counters["dropped"] = static_cast<double>(dropped);
  state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_CaptureTenMinutes)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
