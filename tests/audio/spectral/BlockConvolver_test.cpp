// The partitioned convolver against a direct convolution in double: impulses,
// a pure delay carried only by the frequency-domain partitions, a random
// 4095-tap kernel fed in uneven pieces, the four-lane and scalar forms
// alike to the bit, and a reset with history.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "audio/FourLanePath.h"
#include "audio/spectral/BlockConvolver.h"

namespace {

// The same seed gives the same samples on each run. Dropping the low 8 bits leaves 24, which a
// float holds exactly; dividing by 2^23 and taking off 1 gives values from -1 up to just under 1.
std::vector<float> Noise(size_t n, uint32_t seed) {
  std::vector<float> v(n);
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return v;
}

// This is the plain sum of h[k] * x[n - k], with silence before the first sample (k stops at n).
// It is slow, but it accumulates in double, so its rounding is negligible beside the tolerances
// below.
std::vector<double> Direct(const std::vector<float>& x, const std::vector<float>& h) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t n = 0; n < x.size(); ++n)
    for (size_t k = 0; k < h.size() && k <= n; ++k) y[n] += double(h[k]) * x[n - k];
  return y;
}

TEST(BlockConvolver, ImpulsesPassAndDelayExactly) {
  struct Case {
    int tap;
  } cases[] = {{0}, {200}, {127}, {128}, {4094}};
  const std::vector<float> input = Noise(6000, 7);
  for (const Case& c : cases) {
    LBlockConvolver conv;
    ASSERT_TRUE(conv.Init());
    std::vector<float> taps(4095, 0.0f);
    taps[c.tap] = 1.0f;
    conv.LoadKernel(taps.data());
    std::vector<float> out(input.size());
    conv.Process(out.data(), input.data(), static_cast<int64_t>(input.size()), 1);
    for (size_t n = 0; n < input.size(); ++n) {
      // A single tap of 1 at position c.tap is a pure delay, so the output is the input that many
      // samples late, and silence until then.
      float want = n >= size_t(c.tap) ? input[n - c.tap] : 0.0f;
      ASSERT_NEAR(out[n], want, 2e-6) << "tap " << c.tap << " sample " << n;
    }
  }
}

TEST(BlockConvolver, LongKernelMatchesDirectWhateverThePieces) {
  const std::vector<float> h = Noise(4095, 3);
  std::vector<float> taps(h);
  // At full scale 4095 random taps would add up to an output of about 21 on average (RMS). The
  // factor brings that to about 0.4, where an absolute error of 1e-4 is a fitting limit.
  for (float& t : taps) t *= 0.02f;
  const std::vector<float> x = Noise(9000, 11);
  const std::vector<double> want = Direct(x, taps);
  // One sample at a time, an uneven 97 and everything at once. 9000 is 92 * 97 + 76, so the middle
  // case also ends on a shorter piece.
  for (int64_t piece : {1, 97, 9000}) {
    LBlockConvolver conv;
    ASSERT_TRUE(conv.Init());
    conv.LoadKernel(taps.data());
    std::vector<float> out(x.size());
    for (int64_t at = 0; at < int64_t(x.size()); at += piece) {
      int64_t n = std::min<int64_t>(piece, int64_t(x.size()) - at);
      conv.Process(out.data() + at, x.data() + at, n, 1);
    }
    double worst = 0;
    for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(out[i] - want[i]));
    EXPECT_LT(worst, 1e-4) << "pieces of " << piece;
  }
}

TEST(BlockConvolver, TheFourLaneAndTheScalarFormsAgreeToTheBit) {
  std::vector<float> taps = Noise(4095, 5);
  for (float& t : taps) t *= 0.02f;
  const std::vector<float> x = Noise(5000, 13);
  std::vector<float> out[2];
  for (int scalar = 0; scalar < 2; ++scalar) {
    // The form is chosen before the convolver is made, so that set-up, kernel and processing all
    // run under the same one.
    ForceScalarAudioPaths(scalar == 1);
    LBlockConvolver conv;
    ASSERT_TRUE(conv.Init());
    conv.LoadKernel(taps.data());
    out[scalar].resize(x.size());
    conv.Process(out[scalar].data(), x.data(), static_cast<int64_t>(x.size()), 1);
  }
  // The switch is global, so it is put back; later tests would otherwise run in the scalar form.
  ForceScalarAudioPaths(false);
  EXPECT_EQ(out[0], out[1]);
}

TEST(BlockConvolver, OneChannelOfInterleavedAudioAndResetWithHistory) {
  std::vector<float> taps = Noise(4095, 5);
  for (float& t : taps) t *= 0.02f;
  const std::vector<float> mono = Noise(8000, 9);
  // The first channel holds a constant 0.5, so a wrong offset or step would mix it into the result
  // and show as an error.
  std::vector<float> stereo(mono.size() * 2, 0.5f);
  for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i + 1] = mono[i];
  const std::vector<double> want = Direct(mono, taps);

  LBlockConvolver conv;
  ASSERT_TRUE(conv.Init());
  conv.LoadKernel(taps.data());
  // The history is the first 4094 samples; the state then goes on from there.
  conv.Reset(stereo.data() + 1, 2);
  std::vector<float> out(stereo.size(), 9.0f);
  // A kernel of 4095 taps reaches back 4094 samples, so sample 4094 is the first whose whole past
  // lies in the history. That leaves 8000 - 4094 = 3906 samples to process.
  const int64_t rest = int64_t(mono.size()) - 4094;
  // The + 1 picks the second channel, and the step of 2 passes over the first in both input and
  // output.
  conv.Process(out.data() + 4094 * 2 + 1, stereo.data() + 4094 * 2 + 1, rest, 2);
  for (int64_t i = 4094; i < int64_t(mono.size()); ++i) {
    ASSERT_NEAR(out[2 * i + 1], want[i], 1e-4) << i;
    ASSERT_EQ(out[2 * i], 9.0f);  // the other channel is left alone
  }
}

TEST(BlockConvolver, RefusesOrdersOutsideTheBlockStep) {
  LBlockConvolver conv;
  conv.order = 100;
  EXPECT_FALSE(conv.Init());
  conv.order = 4095;
  EXPECT_FALSE(conv.Init());
  // 4094 is the index of the last tap in the kernels above. A refused Init leaves the object
  // usable: with a valid order the same convolver starts.
  conv.order = 4094;
  EXPECT_TRUE(conv.Init());
}

}  // namespace
