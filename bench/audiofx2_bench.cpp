// Convolution, dereverberation and reverberation analysis over the same ten
// minutes of 48 kHz stereo, against FFmpeg in one run: our 4095-tap block
// convolver against `afir` (gain normalisation off) and against a direct
// convolution (timed over ten seconds and reported per ten minutes), the
// dereverberation batch run against `afftdn`, and the analysis against its
// one-second goal. The ratios go into docs/performance.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/spectral/BlockConvolver.h"
#include "audio/spectral/Dereverb.h"
#include "audio/spectral/ReverbAnalysis.h"
#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// Runs the convolver, the dereverberation and the reverberation analysis on one synthetic signal
// held in memory, and gives ffmpeg the same signal as a raw float file. Samples and Taps build
// their data on first use and keep it, so both sides of a comparison work on identical numbers.
// LBenchSource serves the signal through the stream interface and LDiscardSink swallows the
// result, which keeps disk access out of our timings. WriteRaw saves the arrays for ffmpeg before
// its timed loop starts. Iteration counts are fixed, because a single pass is already long.
constexpr int32_t kRate = 48000;
constexpr int64_t kFrames = int64_t{kRate} * 600;
constexpr int64_t kTaps = 4095;

// Interleaved stereo, 57,600,000 floats or about 230 MB, kept until exit. The fixed seed makes the
// signal the same in every run, and the right channel is the left at half level.
const std::vector<float>& Samples() {
  static const std::vector<float> samples = [] {
    std::vector<float> s(static_cast<size_t>(kFrames) * 2);
    uint32_t seed = 7;
    for (int64_t f = 0; f < kFrames; ++f) {
      seed = seed * 1103515245u + 12345u;
      // Bursts of noise with near silence between them: of every 9600 frames (200 ms) the first
      // 3840 (80 ms) are loud, which gives the dereverberation and the analysis decays to work on.
      const bool on = f % (kRate / 5) < kRate * 2 / 25;
      // The upper 16 bits of the generator map to -1 up to just under 1: 0 gives -1, 32768 gives
      // 0.
      float noise = static_cast<float>(seed >> 16) / 32768.0f - 1.0f;
      s[2 * f] = (on ? 0.3f : 0.002f) * noise;
      s[2 * f + 1] = 0.5f * s[2 * f];
    }
    return s;
  }();
  return samples;
}

// Noise under an exponential decay, like a room's impulse response. The envelope starts at 0.05,
// falls to about 37 percent of that at tap 800 and to about 0.6 percent at the last tap.
const std::vector<float>& Taps() {
  static const std::vector<float> taps = [] {
    std::vector<float> t(kTaps);
    uint32_t seed = 3;
    for (int64_t i = 0; i < kTaps; ++i) {
      seed = seed * 1664525u + 1013904223u;
      t[i] = (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * std::exp(-static_cast<float>(i) / 800.0f) * 0.05f;
    }
    return t;
  }();
  return taps;
}

std::string Folder() {
  static std::string folder;
  if (folder.empty()) {
    // A writable array rather than a literal, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/roduvido-audiofx2-bench-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    folder = name;
  }
  return folder;
}

// Writes the values on the first call for a name and afterwards returns the stored path without
// looking at them again. The floats go out in host byte order, which must be little-endian to
// match the f32le that ffmpeg is told to read.
const std::string& WriteRaw(const char* name, const std::vector<float>& values) {
  static std::string paths[2];
  // Slot 1 is for taps.f32 and slot 0 for any other name, so a third file would need a slot of its
  // own.
  std::string& path = paths[std::strcmp(name, "taps.f32") == 0];
  if (path.empty()) {
    path = Folder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(values.data(), sizeof(float), values.size(), f);
    std::fclose(f);
  }
  return path;
}

// Serves Samples as a stream of one or two channels; with one, only the left channel is delivered.
// More than two would read into the following frame.
class LBenchSource final : public LAudioSource {
 public:
  explicit LBenchSource(int32_t channelCount) {
    sampleRate = kRate;
    channels = static_cast<uint8_t>(channelCount);
    peakBound = 1.0f;
  }
  // Frames past the end are filled with silence and the position still advances by the full
  // request, so it can go beyond GetLength.
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i) {
      const int64_t f = position + i;
      for (int32_t c = 0; c < channels; ++c) buffer[i * channels + c] = f < kFrames ? Samples()[2 * f + c] : 0.0f;
    }
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return kFrames; }
  void Seek(int64_t frame) override { position = frame; }
  int64_t position = 0;
};

// Counts the frames and drops the data, so the dereverberation is timed without any output cost.
class LDiscardSink final : public LAudioSink {
 public:
  void Write(const float*, int64_t frames) override { framesWritten += frames; }
};

bool HaveFfmpeg(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") == 0) return true;
  state.SkipWithError("ffmpeg is not installed (scripts/packages.txt)");
  return false;
}

void BM_OursConvolution4095(benchmark::State& state) {
  const std::vector<float>& in = Samples();
  std::vector<float> out(in.size());
  for (auto _ : state) {
    for (int c = 0; c < 2; ++c) {
      // A fresh convolver for each channel, so no history from the left leaks into the right. The
      // order is one less than the number of taps and is set before Init; the kernel is loaded
      // after it.
      LBlockConvolver convolver;
      convolver.order = kTaps - 1;
      if (!convolver.Init()) state.SkipWithError("no memory");
      convolver.LoadKernel(Taps().data());
      // Starting at offset c with a stride of 2 picks one channel out of the interleaved data.
      convolver.Process(out.data() + c, in.data() + c, kFrames, 2);
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_OursConvolution4095)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FfmpegAfir4095(benchmark::State& state) {
  if (!HaveFfmpeg(state)) return;
  const std::string command = "ffmpeg -nostdin -loglevel error -f f32le -ar 48000 -ac 2 -i '" +
                              WriteRaw("input.f32", Samples()) + "' -f f32le -ar 48000 -ac 1 -i '" +
                              WriteRaw("taps.f32", Taps()) +
                              "' -lavfi '[0:a][1:a]afir=gtype=none:irgain=1:dry=1:wet=0.5' -f f32le - > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegAfir4095)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Ten seconds by the plain sum, timed and scaled to ten minutes.
void BM_DirectConvolution4095PerTenMinutes(benchmark::State& state) {
  const std::vector<float>& in = Samples();
  const int64_t frames = int64_t{kRate} * 10;
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < 2; ++c) {
      for (int64_t n = 0; n < frames; ++n) {
        float sum = 0.0f;
        // Limits the sum to samples that exist: frame 0 uses one tap, and from frame 4094 on all
        // 4095 are used. This keeps n - k from going negative.
        const int64_t reach = std::min<int64_t>(kTaps, n + 1);
        for (int64_t k = 0; k < reach; ++k) sum += Taps()[k] * in[2 * (n - k) + c];
        out[2 * n + c] = sum;
      }
    }
    benchmark::DoNotOptimize(out.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Ten seconds of audio times 60 is ten minutes, so a measured 2 s is reported as 120 s.
    // UseManualTime below makes the harness take this value.
    state.SetIterationTime(seconds * 60.0);
  }
}
BENCHMARK(BM_DirectConvolution4095PerTenMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_OursDereverb(benchmark::State& state) {
  for (auto _ : state) {
    LAudioSourceRef input(new LBenchSource(2));
    LAudioSinkRef sink(new LDiscardSink());
    LDereverbProcessor dereverb(input, sink, 0.794f);
    // Gives up the local reference before the run; sink must not be used after this.
    sink.Clear();
    LSilentProgressSink silent;
    if (dereverb.Run(&silent) != 0) state.SkipWithError("dereverberation failed");
  }
}
BENCHMARK(BM_OursDereverb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FfmpegAfftdn(benchmark::State& state) {
  if (!HaveFfmpeg(state)) return;
  const std::string command = "ffmpeg -nostdin -loglevel error -f f32le -ar 48000 -ac 2 -i '" +
                              WriteRaw("input.f32", Samples()) + "' -af afftdn -f f32le - > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegAfftdn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OursReverbAnalysisTenMinutes(benchmark::State& state) {
  for (auto _ : state) {
    LAudioSourceRef input(new LBenchSource(1));
    LReverbAnalysis analysis;
    // A plain pointer is handed over, so input has to outlive the analysis; being declared first,
    // it is destroyed last.
    analysis.stream = input.get();
    LSilentProgressSink silent;
    if (AnalyzeReverberation(&silent, &analysis) != 0) state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(analysis.score);
  }
}
BENCHMARK(BM_OursReverbAnalysisTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
