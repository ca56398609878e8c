// The built-in audio processors against FFmpeg's matching filters on the
// same ten minutes of 48 kHz stereo: ours pulled through the processor in
// 8192-frame reads from memory, FFmpeg's `ffmpeg -f f32le -i x -af <filter>
// -f f32le - > /dev/null` timed around the process. The ratio of the two
// times goes into docs/performance.md (goal: below 1.0 for each pair).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/effects/BuiltInEffects.h"
#include "audio/effects/Compressor.h"
#include "audio/effects/DelayLines.h"
#include "audio/effects/Dynamics.h"
#include "audio/effects/GainFilters.h"
#include "base/media/AudioSource.h"

namespace {

// Measures each built-in effect and an ffmpeg filter on one shared signal. PAIR registers two
// benchmarks per effect: RunOurs pulls the signal from memory through a freshly made processor,
// and RunFfmpeg runs a shell command over the same samples on disk. Both take their input from
// Samples(), directly or through RawFile(), and prepare it before the timed loop. The ffmpeg times
// also include starting the process and reading the file.
constexpr int32_t kRate = 48000;
constexpr int64_t kFrames = int64_t{kRate} * 600;

// Ten minutes of a stereo tone with noise, made once per run.
const std::vector<float>& Samples() {
  // Built on the first call and kept until exit: 28,800,000 frames of two floats, about 230 MB.
  static const std::vector<float> samples = [] {
    std::vector<float> s(static_cast<size_t>(kFrames) * 2);
    uint32_t seed = 7;
    for (int64_t f = 0; f < kFrames; ++f) {
      seed = seed * 1103515245u + 12345u;
      // The upper 16 bits give 0 to 65535, so the noise lies between -0.05 and just under 0.05.
      // The fixed seed makes every run process the same samples.
      float noise = static_cast<float>(seed >> 16) / 655360.0f - 0.05f;
      // Taking the frame modulo one second keeps the float argument below 2765, where its
      // precision still holds. 0.0576 radians per frame is about 440 Hz at 48 kHz.
      float tone = 0.4f * std::sin(static_cast<float>(f % 48000) * 0.0576f);
      s[2 * f] = tone + noise;
      s[2 * f + 1] = 0.3f * tone - noise;
    }
    return s;
  }();
  return samples;
}

// The same samples as a raw f32le file for ffmpeg.
const std::string& RawFile() {
  static std::string path;
  if (path.empty()) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char folder[] = "/tmp/roduvido-audiofx-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    path = std::string(folder) + "/ten-minutes.f32";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(Samples().data(), sizeof(float), Samples().size(), f);
    std::fclose(f);
  }
  return path;
}

class LBenchMemorySource final : public LAudioSource {
 public:
  LBenchMemorySource() {
    sampleRate = kRate;
    channels = 2;
    peakBound = 1.0f;
  }
  void Read(float* buffer, int64_t frames) override {
    // Counts frames, not floats, and goes negative once position has passed the end. With
    // 8192-frame reads the last one starts at 28,794,880, copies 5120 frames and zeroes the other
    // 3072.
    int64_t n = std::min(frames, kFrames - position);
    if (n > 0) std::memcpy(buffer, Samples().data() + position * 2, static_cast<size_t>(n) * 2 * sizeof(float));
    if (n < frames)
      std::memset(buffer + std::max<int64_t>(n, 0) * 2, 0,
                  static_cast<size_t>(frames - std::max<int64_t>(n, 0)) * 2 * sizeof(float));
    // Advances by the full request even past the end, so later reads yield pure silence.
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return kFrames; }
  void Seek(int64_t frame) override { position = frame; }
  int64_t position = 0;
};

using LMakeStage = std::function<void(LAudioSourceRef* out, const LAudioSourceRef& in)>;

void RunOurs(benchmark::State& state, const LMakeStage& make) {
  // Generates the signal now, so that the first iteration is not charged for it.
  Samples();
  std::vector<float> block(8192 * 2);
  for (auto _ : state) {
    // A new source and stage for each iteration start at frame 0 with no filter state left from
    // the previous pass.
    LAudioSourceRef input(new LBenchMemorySource());
    LAudioSourceRef stage;
    make(&stage, input);
    for (int64_t done = 0; done < kFrames; done += 8192) stage->Read(block.data(), 8192);
    benchmark::DoNotOptimize(block.data());
  }
}

void RunFfmpeg(benchmark::State& state, const char* filter) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed (scripts/packages.txt)");
    return;
  }
  // RawFile() writes its file here, outside the timing. The filter goes into the shell command
  // unquoted, so it must hold no spaces or shell characters.
  const std::string command = "ffmpeg -nostdin -loglevel error -f f32le -ar 48000 -ac 2 -i '" + RawFile() + "' -af " +
                              filter + " -f f32le - > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}

// Values are positional: the first goes to values[0], and there must be no more than the effect
// has room for. The effect dies on return while the stage is still to be read, so the processor
// must not depend on it.
void Dsp(LAudioSourceRef* out, const LAudioSourceRef& in, int32_t type, std::initializer_list<double> values) {
  LDspEffect effect(*FindDspEffectSpec(type));
  int i = 0;
  for (double v : values) effect.values[i++] = v;
  effect.CreateProcessor(out, in);
}

// Real time is needed because ffmpeg works in a child process, whose CPU time is not in this
// process's figure. Commas in the lambda must stay inside parentheses, or the preprocessor splits
// the argument.
#define PAIR(name, ours, ffmpegFilter)                                                    \
  void BM_Ours_##name(benchmark::State& state) { RunOurs(state, ours); }                  \
  void BM_Ffmpeg_##name(benchmark::State& state) { RunFfmpeg(state, ffmpegFilter); }      \
  BENCHMARK(BM_Ours_##name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2); \
  BENCHMARK(BM_Ffmpeg_##name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

PAIR(
    Echo,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      Dsp(o, i, kDspEcho, {50, 100});
    },
    "aecho=0.8:0.9:100:0.5")
PAIR(
    Chorus,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      Dsp(o, i, kDspChorus, {70, 40, 0.5, 5});
    },
    "chorus=0.7:0.9:40:0.5:0.5:2")
PAIR(
    Flanger,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      Dsp(o, i, kDspFlanger, {5, 0.5, 70, 60});
    },
    "flanger")
PAIR(
    Phaser,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      Dsp(o, i, kDspPhaser, {5, 100});
    },
    "aphaser")
PAIR(
    Compressor,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      LCompressorEffect c;
      c.threshold = -20;
      c.CreateProcessor(o, i);
    },
    "acompressor")
PAIR(
    Gate,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      LNoiseGateEffect g;
      g.CreateProcessor(o, i);
    },
    "agate")
PAIR(
    DeEsser,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      LDeEsserEffect d;
      d.CreateProcessor(o, i);
    },
    "deesser")
PAIR(
    HighPass,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      LHighPassBiquadEffect h;
      // Matches the cutoff in the ffmpeg filter string below; change both together.
      h.frequency = 2000;
      h.CreateProcessor(o, i);
    },
    "highpass=f=2000")
PAIR(
    Tremolo,
    [](LAudioSourceRef* o, const LAudioSourceRef& i) {
      Dsp(o, i, kDspTremolo, {5, 50});
    },
    "tremolo")

}  // namespace
