// The gain, filter and modulation processors: exact unity, the gain curve's
// linear fade, the one-pole responses and the high pass's warm-up, the
// biquad's coefficients and its stability near the Nyquist rate, the
// wah-wah with no sweep and the tremolo.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/effects/GainFilters.h"

namespace {

// The processors are fed either a constant, which exposes gain and settling directly, or a
// half-scale sine, which shows what a filter passes. Both helpers return a raw pointer that a test
// wraps in a reference, sometimes keeping the pointer to inspect the source's recorded seeks and
// reads. Output is pulled through ReadAll, in uneven pieces where state has to carry over from one
// read to the next. The remaining checks look at derived values such as coefficients, peak bounds
// and sweep limits.
LFunctionSource* Constant(int32_t rate, uint8_t channels, int64_t frames, float value) {
  return new LFunctionSource(rate, channels, frames, [value](int64_t, int) { return value; });
}

LFunctionSource* Sine(int32_t rate, int64_t frames, double hz) {
  return new LFunctionSource(rate, 1, frames, [rate, hz](int64_t f, int) {
    return static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * f / rate));
  });
}

TEST(GainProcessor, UnityIsBitExactAndOnlyAGainAboveOneRaisesThePeakBound) {
  auto source = LAudioSourceRef(new LFunctionSource(44100, 2, 64, [](int64_t f, int c) { return 0.1234567f * f - c; }));
  source->peakBound = 1.0f;
  LGainProcessor unity(source, 1.0f);
  std::vector<float> out = ReadAll(&unity, 64);
  // The comparison is exact on purpose: a trip through decibels and back could change the last bit
  // of a sample.
  for (int64_t f = 0; f < 64; ++f) EXPECT_EQ(out[f * 2], 0.1234567f * f);
  EXPECT_EQ(LGainProcessor(source, 0.5f).peakBound, 1.0f);
  EXPECT_EQ(LGainProcessor(source, 2.0f).peakBound, 16.0f);
}

TEST(GainCurveProcessor, FadesLinearlyInAmplitudeBetweenItsPointsAndLeavesTheRest) {
  // At 1000 frames per second a millisecond is one frame, so the points lie on frames 0 and 1000.
  // The fade runs from amplitude 1 to 0, which makes 0.75 the value at frame 250.
  auto* points = new LGainPoint[2]{{0.0, 0}, {-1.0, 1000}};
  LGainCurveProcessor curve(LAudioSourceRef(Constant(1000, 1, 1500, 1.0f)), points, 2);
  std::vector<float> out = ReadAll(&curve, 1500, 333);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_NEAR(out[250], 0.75f, 1e-4);
  EXPECT_NEAR(out[500], 0.5f, 1e-4);
  EXPECT_NEAR(out[999], 0.001f, 1e-4);
  EXPECT_FLOAT_EQ(out[1200], 1.0f);  // after the last point nothing is scaled
  EXPECT_EQ(GainOffsetToDecibels(1.0), 12);
  EXPECT_EQ(GainOffsetToDecibels(-0.5), -24);
  // The full negative offset means silence: it gives the floor, not twice the -24 of the half
  // offset.
  EXPECT_EQ(GainOffsetToDecibels(-1.0), -127);
  // Large offsets stop at 127 instead of growing with the 12 dB per unit seen above.
  EXPECT_EQ(GainOffsetToDecibels(100.0), 127);
}

TEST(OnePoleFilters, AHighPassOfDcDecaysAndALowPassRisesToIt) {
  LOnePoleHighPass high(LAudioSourceRef(Constant(8000, 1, 8000, 0.5f)), 100, 100);
  LOnePoleLowPass low(LAudioSourceRef(Constant(8000, 1, 8000, 0.5f)), 100);
  std::vector<float> h = ReadAll(&high, 8000), l = ReadAll(&low, 8000);
  // A high pass lets a sudden step through whole and only then decays. At 100 Hz its time constant
  // is about 13 frames, so after 8000 nothing is left.
  EXPECT_FLOAT_EQ(h[0], 0.5f);
  EXPECT_LT(std::fabs(h[7999]), 1e-6);
  EXPECT_NEAR(l[7999], 0.5f, 1e-6);
  EXPECT_LT(l[0], 0.05f);
}

TEST(OnePoleFilters, AHighPassSeekWarmsUpOnAtMost512FramesAndEndsAtTheSpot) {
  const struct {
    // The warm-up starts 512 frames before the target, or at 0 if that is nearer: 10000 - 512 =
    // 9488, while a seek to 100 has just 100 frames to use.
    int64_t to, warmFrom, warmFrames;
  } cases[] = {{0, -1, 0}, {100, 0, 100}, {10000, 9488, 512}};
  for (const auto& c : cases) {
    // The raw pointer stays valid only as long as the filter holds its reference, that is, to the
    // end of this pass.
    auto* source = Constant(8000, 2, 20000, 0.25f);
    LOnePoleHighPass high(LAudioSourceRef(source), 200, 100);
    // Calls made while the filter was being built must not count as part of the seek.
    source->seeks.clear();
    source->reads.clear();
    high.Seek(c.to);
    // Reading the warm-up frames carries the source to the target itself, so the next read
    // continues at the right frame.
    EXPECT_EQ(source->position, c.to);
    if (c.warmFrom < 0) {
      EXPECT_TRUE(source->reads.empty());
      continue;
    }
    ASSERT_EQ(source->seeks.size(), 2u);
    EXPECT_EQ(source->seeks[1], c.warmFrom);
    ASSERT_EQ(source->reads.size(), 1u);
    EXPECT_EQ(source->reads[0], c.warmFrames);
  }
}

TEST(BiquadHighPass, CoefficientsFollowTheCookbookAndAZeroCornerIsTenHertz) {
  float zero[4], ten[4];
  BiquadHighPassCoefficients(0, 44100, zero);
  BiquadHighPassCoefficients(10, 44100, ten);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zero[i], ten[i]);
  // Dividing the sine by 1.414 corresponds to a Q of about 0.707, the flattest response without a
  // peak. The factor g divides everything by the leading denominator coefficient.
  const double w = 2.0 * std::numbers::pi * 1000.0 / 48000.0, alpha = std::sin(w) / 1.414, g = 1.0 / (1.0 + alpha);
  float k[4];
  BiquadHighPassCoefficients(1000, 48000, k);
  EXPECT_FLOAT_EQ(k[0], static_cast<float>(-2.0 * std::cos(w) * g));
  EXPECT_FLOAT_EQ(k[2], static_cast<float>((1.0 + std::cos(w)) * 0.5 * g));
}

TEST(BiquadHighPass, ACornerNearTheNyquistRateStaysBoundedAndPassesHighTones) {
  // A 12 kHz high pass on 16 kHz audio once grew without bound.
  LBiquadHighPass high(LAudioSourceRef(Sine(16000, 32000, 7000)), 12000);
  // The corner of 12 kHz lies above half the rate. Used as it is, the sine would be -1 and alpha
  // -0.707, making the last feedback coefficient 1.707 / 0.293 = 5.8; beyond 1 the output grows
  // without end.
  std::vector<float> out = ReadAll(&high, 32000, 4096);
  float peak = 0.0f;
  for (float v : out) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_LT(peak, 2.0f);
  EXPECT_GT(peak, 0.05f);
  // And a low tone is removed.
  LBiquadHighPass low(LAudioSourceRef(Sine(16000, 16000, 50)), 2000);
  std::vector<float> quiet = ReadAll(&low, 16000);
  // The first quarter second is skipped while the filter settles. A second-order slope then leaves
  // about (50 / 2000)^2 of the tone, far below the limit.
  for (size_t i = 4000; i < quiet.size(); ++i) ASSERT_LT(std::fabs(quiet[i]), 0.01f) << i;
}

TEST(WahWahProcessor, AWahFrequencyOfZeroHoldsTheCentreWithFiniteOutput) {
  // A wah frequency of zero stops the sweep, so any division by it would show up as a value that
  // is not finite.
  LWahWahProcessor held(LAudioSourceRef(Sine(44100, 20000, 500)), 80, 100, 500, 0.0);
  std::vector<float> out = ReadAll(&held, 20000);
  float peak = 0.0f;
  for (float v : out) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_GT(peak, 0.1f);  // a band pass at the centre lets the centre tone through
  LWahWahProcessor swept(LAudioSourceRef(Sine(44100, 10, 500)), 80, 100, 500, 5.0);
  // A swing of 100 about the centre of 500 reaches the whole centre to either side, from 0 to
  // 1000.
  EXPECT_DOUBLE_EQ(swept.lowest, 0.0);
  EXPECT_DOUBLE_EQ(swept.highest, 1000.0);
}

TEST(TremoloProcessor, NoDepthPassesAndFullDepthSwingsBetweenZeroAndTwo) {
  auto* flat = new LTremoloProcessor(LAudioSourceRef(Constant(1000, 1, 1000, 0.25f)), 5.0, 0);
  LAudioSourceRef a(flat);
  for (float v : ReadAll(flat, 1000)) EXPECT_EQ(v, 0.25f);
  auto* full = new LTremoloProcessor(LAudioSourceRef(Constant(1000, 1, 1000, 0.25f)), 5.0, 100);
  LAudioSourceRef b(full);
  // Pieces of 77 frames do not fit the 200-frame period, so the phase must carry over between
  // reads for the two checks to hold.
  std::vector<float> out = ReadAll(full, 1000, 77);
  EXPECT_NEAR(out[50], 0.5f, 1e-5);    // a quarter period of 5 Hz: gain 2
  EXPECT_NEAR(out[150], 0.0f, 1e-5);   // three quarters: gain 0
}

}  // namespace
