// Dereverberation: silence stays silent, the length is kept (short inputs
// gain 600 ms), a cancel ends with 1, and reverberant bursts lose energy in
// their tails relative to the bursts.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "SpectralTestSupport.h"
#include "audio/spectral/Dereverb.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// Runs the dereverberation processor over buffers held in memory and judges what reaches the sink.
// One helper builds source, sink and processor, runs them once and hands back the exit code, the
// samples and the processor's own length. The tail check compares energy ratios before and after,
// so the overall level of the output does not matter.
struct Result {
  int32_t code;
  std::vector<float> samples;
  int64_t length;
};

Result Dereverberate(std::vector<float> samples, uint8_t channels, LProgressSink* progress, float amount = 1.0f) {
  LAudioSourceRef in(MakeSampleSource(44100, channels, std::move(samples)));
  auto* sink = new LMemorySink(44100, channels);
  LAudioSinkRef out(sink);
  LDereverbProcessor p(in, out, amount);
  out = LAudioSinkRef();
  Result r;
  // The samples are read after Run, so this reference keeps the sink alive until they are copied,
  // whatever the processor does with its own.
  AddReference(sink);
  r.code = p.Run(progress);
  r.samples = sink->samples;
  r.length = p.length;
  ReleaseReference(sink);
  return r;
}

TEST(Dereverb, SilenceStaysSilentAndLengthsAreKept) {
  LSilentProgressSink quiet;
  // The last case is about 0.72 s long and gains 0.6 × 44100 = 26460 frames, ending at 58203.
  struct Case {
    int64_t frames;
    uint8_t channels;
    int64_t want;
  } cases[] = {{44100 * 2, 1, 44100 * 2}, {44100 * 2 + 333, 2, 44100 * 2 + 333}, {31743, 1, 31743 + 26460}};
  for (const Case& c : cases) {
    Result r = Dereverberate(std::vector<float>(size_t(c.frames * c.channels), 0.0f), c.channels, &quiet);
    ASSERT_EQ(r.code, 0) << c.frames;
    EXPECT_EQ(r.length, c.want);
    ASSERT_EQ(int64_t(r.samples.size()), c.want * c.channels);
    for (float v : r.samples) ASSERT_EQ(v, 0.0f);
  }
  EXPECT_EQ(Dereverberate({}, 1, &quiet).code, 2);
}

TEST(Dereverb, ACancelEndsTheRunWithOne) {
  // With 12 the sink answers no twelve times and cancels at the thirteenth ask, so the run must
  // ask at least that often.
  for (int asks : {0, 3, 12}) {
    LCancelAfter cancel(asks);
    EXPECT_EQ(Dereverberate(NoiseBursts(44100 * 3, 44100, 0.8), 1, &cancel).code, 1) << asks;
  }
}

double TailToBurst(const std::vector<float>& v) {
  // Energy 60..180 ms after each burst ends against the bursts' own.
  double tail = 0, burst = 0;
  const int64_t period = 44100 / 5, on = 44100 * 2 / 25;
  // At 44100 Hz a period is 8820 frames and a burst 3528. Index 0 must be the start of a burst, as
  // NoiseBursts makes it; the first three periods and the last are left out.
  for (int64_t f = period * 3; f + period < int64_t(v.size()); ++f) {
    const int64_t p = f % period;
    double e = double(v[f]) * v[f];
    if (p < on) burst += e;
    else if (p > on + 2646 && p < on + 7938) tail += e;
  }
  return tail / burst;
}

TEST(Dereverb, ReverberantTailsAreLowered) {
  LSilentProgressSink quiet;
  std::vector<float> wet = NoiseBursts(44100 * 6, 44100, 0.8);
  Result r = Dereverberate(wet, 1, &quiet);
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.samples.size(), wet.size());
  for (float v : r.samples) ASSERT_TRUE(std::isfinite(v));
  EXPECT_LT(TailToBurst(r.samples), TailToBurst(wet) * 0.5) << TailToBurst(r.samples) << " " << TailToBurst(wet);
}

}  // namespace
