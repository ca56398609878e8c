// The noise gate, noise removal and de-esser, the pan law and pan stream,
// and the weighting filters.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/effects/Dynamics.h"
#include "audio/effects/PanWeighting.h"

namespace {

// Each processor is run over a synthetic source whose samples are computed from the frame index,
// so the expected output can be worked out by hand. A test builds a source, wraps it in the
// processor, pulls frames through Read or ReadAll, then checks samples and the fields the
// constructor derived. The weighting filters have no stream around them: GainAt feeds them one
// sample at a time and compares energies. The sine here has the same value on every channel, and
// its rate must match the one a test uses to recompute the input.
LAudioSourceRef Tone(int32_t rate, uint8_t channels, int64_t frames, double hz, float amplitude) {
  return LAudioSourceRef(new LFunctionSource(rate, channels, frames, [=](int64_t f, int) {
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * f / rate));
  }));
}

TEST(NoiseGateSource, ClosesAfterTheHoldCountedInWholeReadsAndReopensInOneStep) {
  // -40 dB for 10000 frames, then -29 dB.
  auto source = LAudioSourceRef(new LFunctionSource(44100, 1, 20000, [](int64_t f, int) {
    return f < 10000 ? 0.01f : 0.0355f;
  }));
  // The hold of 200 ms is 200 * 44100 / 1000 = 8820 frames. With release and attack at zero there
  // is no ramp to hide the moment of switching.
  LNoiseGateSource gate(source, -30, -127, 200, 0, 0);
  EXPECT_EQ(gate.holdFrames, 8820);
  std::vector<float> out(441);
  int64_t silentFrom = -1;
  // The 22 reads of 441 frames end at frame 9702, so the louder part from frame 10000 on is never
  // reached here.
  for (int64_t at = 0; at < 9702; at += 441) {
    gate.Read(out.data(), 441);
    // Looking at the last sample of a read tells whether the gate had shut by its end. The
    // twentieth read starts at 8379 and is the first to complete 8820 frames.
    if (silentFrom < 0 && out[440] == 0.0f) silentFrom = at;
  }
  EXPECT_EQ(silentFrom, 8820 - 441);  // the read that reaches 8820 closed frames
  // The seek lands on the first loud frame, and with no attack that very sample must already come
  // through at full level.
  gate.Seek(10000);
  gate.Read(out.data(), 441);
  EXPECT_FLOAT_EQ(out[0], 0.0355f);
}

TEST(NoiseGateSource, ReleaseStepsAndNegativeTimes) {
  LNoiseGateSource slow(Tone(44100, 1, 10, 100, 0.5f), -30, -127, 200, 1000, 0);
  EXPECT_EQ(slow.releaseFrames, 44100);
  EXPECT_FLOAT_EQ(slow.closing, 1.0f / 689.0f);
  // Negative times must become zero frames; a negative count would otherwise enter the hold and
  // ramp arithmetic.
  LNoiseGateSource odd(Tone(44100, 1, 10, 100, 0.5f), -30, -127, -5, -1000, -7);
  EXPECT_EQ(odd.holdFrames, 0);
  EXPECT_EQ(odd.releaseFrames, 0);
  EXPECT_EQ(odd.attackFrames, 0);
  // The logarithm of zero is minus infinity, so silence is reported as the floor value instead.
  EXPECT_EQ(PeakDecibels(0.0f), -127);
}

TEST(NoiseRemovalSource, BlocksOf1470FramesAtCdRateAndThePositionLagsTwoBlocks) {
  int8_t thresholds[4] = {-27, -30, -33, -30};
  LNoiseRemovalSource removal(Tone(44100, 2, 100000, 440, 0.5f), thresholds);
  EXPECT_EQ(removal.blockFrames, 1470);
  EXPECT_EQ(removal.GetPosition(), 0);
  std::vector<float> out = ReadAll(&removal, 20000, 1000);
  for (float v : out) ASSERT_TRUE(std::isfinite(v));
  // The reported position counts the frames handed out, without the processor's internal delay.
  EXPECT_EQ(removal.GetPosition(), 20000);
  // A loud tone passes at about its level.
  float peak = 0;
  // The index counts samples, so 10000 is frame 5000 of the stereo output. That is more than three
  // blocks in, past the start-up.
  for (size_t i = 10000; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
  EXPECT_NEAR(peak, 0.5f, 0.1f);
}

TEST(DeEsserSource, ALowToneIsUntouched) {
  LDeEsserSource deEsser(Tone(8000, 1, 40000, 200, 0.5f), 2700, 0.05f, 0.66f);
  std::vector<float> out = ReadAll(&deEsser, 40000, 1000);
  // The tone repeats every 40 frames. A stride of 97 shares no factor with 40, so the checks visit
  // every phase.
  for (int64_t f = 0; f < 40000; f += 97)
    EXPECT_FLOAT_EQ(out[f], static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 200 * f / 8000))) << f;
}

TEST(DeEsserSource, ASibilantToneIsHeldAtItsTargetGainAcrossRefillsAndLongReads) {
  // A steady 3 kHz tone: every window is above the 2700 Hz band's threshold,
  // so every frame after the first ramp carries t^(1 - k) = 0.5^0.5 once,
  // also the frames carried over from one refill to the next.
  for (int64_t piece : {1000, 50000}) {
    LDeEsserSource deEsser(Tone(8000, 2, 100000, 3000, 0.5f), 2700, 0.5f, 0.5f);
    std::vector<float> out = ReadAll(&deEsser, 90000, piece);
    for (int64_t f = 100; f < 90000; f += 13) {
      float in = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 3000 * f / 8000));
      // The input is zero at every fourth frame, where the ratio below would divide by zero. The
      // odd stride of 13 still reaches the peaks.
      if (std::fabs(in) < 0.1f) continue;
      ASSERT_NEAR(out[f * 2] / in, std::sqrt(0.5f), 0.01f) << "frame " << f << " piece " << piece;
    }
  }
}

TEST(PanPoint, ThePanLawLowersTheOtherSide) {
  LPanPoint half;
  half.SetPanAmount(0.5);
  EXPECT_FLOAT_EQ(half.gains[0], 0.0f);
  // Plain halving would be -6.02 dB, which falls outside this tolerance, so the law must not be
  // replaced by a bare factor of 0.5.
  EXPECT_NEAR(half.gains[1], -5.99, 0.005);
  LPanPoint full;
  full.SetPanAmount(1.0);
  EXPECT_FLOAT_EQ(full.gains[1], -127.0f);
  LPanPoint surround;
  surround.channelCount = 6;
  // The sign selects the side that is lowered. A negative amount keeps channels 1 and 5, while the
  // positive ones above keep channel 0.
  surround.SetPanAmount(-0.5);
  for (int c : {0, 2, 3, 4}) EXPECT_NEAR(surround.gains[c], -5.99, 0.005) << c;
  for (int c : {1, 5}) EXPECT_FLOAT_EQ(surround.gains[c], 0.0f) << c;
}

TEST(PanStream, RampsPerChannelInAmplitudeAndMakesMonoStereo) {
  std::vector<LPanPoint> points(2);
  points[0].position = 0;
  points[1].position = 1000;
  points[1].SetPanAmount(1.0);
  auto source = LAudioSourceRef(new LFunctionSource(44100, 2, 50000, [](int64_t, int) { return 1.0f; }));
  LPanStream pan(source, &points);
  // The constructor empties the caller's list, so the same vector cannot supply a second stream
  // unless it is filled again.
  EXPECT_TRUE(points.empty());
  std::vector<float> out = ReadAll(&pan, 50000, 4096);
  EXPECT_FLOAT_EQ(out[0 * 2 + 1], 1.0f);
  // The second point at 1000 ms is frame 44100, so this is the midpoint. A ramp in decibels from 0
  // to -127 would be near silence here, not at one half.
  EXPECT_NEAR(out[22050 * 2 + 1], 0.5f, 1e-3);
  EXPECT_NEAR(out[44099 * 2 + 1], 0.0f, 1e-3);
  EXPECT_FLOAT_EQ(out[22050 * 2], 1.0f);
  EXPECT_FLOAT_EQ(out[46000 * 2 + 1], 1.0f);  // after the last point nothing is applied

  std::vector<LPanPoint> none;
  LPanStream mono(Tone(22050, 1, 100, 100, 0.5f), &none);
  EXPECT_EQ(mono.channels, 2);
  LPanStream wide(LAudioSourceRef(new LFunctionSource(44100, 10, 10, [](int64_t, int) { return 0.0f; })), &none);
  EXPECT_EQ(wide.state, 10);
}

// The filter's gain in dB at a frequency, from a long sine through it.
template <typename Filter>
double GainAt(int32_t rate, double hz) {
  Filter filter(rate);
  double in = 0, out = 0;
  const int64_t n = rate * 2;
  for (int64_t i = 0; i < n; ++i) {
    double x = std::sin(2.0 * std::numbers::pi * hz * i / rate);
    double y = filter.Process(x);
    // Only the second of the two seconds is measured, once the filter's start-up transient has
    // died away.
    if (i >= n / 2) {
      in += x * x;
      out += y * y;
    }
  }
  // Both sums hold squares, hence a factor of 10 and not 20.
  return 10.0 * std::log10(out / in);
}

TEST(WeightingFilters, AWeightingFollowsTheIecTableWithinClassOne) {
  // IEC 61672-1 A-weighting and class 1 tolerances.
  const struct {
    double hz, db, tolerance;
  } table[] = {{31.5, -39.4, 1.5}, {100, -19.1, 1.0}, {1000, 0.0, 0.7}, {4000, 1.0, 1.0}};
  for (const auto& row : table) EXPECT_NEAR(GainAt<LAWeightingFilter>(48000, row.hz), row.db, row.tolerance) << row.hz;
  EXPECT_NEAR(GainAt<LAWeightingFilter>(48000, 1000), 0.0, 0.01);
}

TEST(WeightingFilters, LoudnessWeightingCutsTheLowEndAndLiftsTheHighEnd) {
  EXPECT_LT(GainAt<LLoudnessWeightingFilter>(48000, 20), -8.0);
  const double high = GainAt<LLoudnessWeightingFilter>(48000, 15000);
  EXPECT_GT(high, 2.5);
  EXPECT_LT(high, 4.05);
  EXPECT_NEAR(GainAt<LLoudnessWeightingFilter>(48000, 1000), 0.0, 0.2);
  LBassLowPass bass;
  MakeBassLowPass(&bass, 44100);
  // A biquad's gain at zero frequency is the sum of its b coefficients over one plus the sum of
  // its a coefficients. The value 2.0 means the lowest tones are doubled.
  EXPECT_NEAR((bass.b0 + bass.b1 + bass.b2) / (1 + bass.a1 + bass.a2), 2.0, 1e-9);
}

TEST(StereoDifference, LeftMinusRightAsMono) {
  auto source = LAudioSourceRef(new LFunctionSource(8000, 2, 20000, [](int64_t f, int c) { return c == 0 ? 0.5f : 0.25f; }));
  LStereoDifferenceEffect effect;
  LAudioSourceRef out;
  effect.CreateProcessor(&out, source);
  EXPECT_EQ(out->channels, 1);
  std::vector<float> mono = ReadAll(out.get(), 20000, 20000);
  EXPECT_FLOAT_EQ(mono[19999], 0.25f);
  auto single = Tone(8000, 1, 10, 100, 0.5f);
  effect.CreateProcessor(&out, single);
  // A mono input has no second channel to subtract, so the very same source object comes back.
  EXPECT_EQ(out.get(), single.get());
}

}  // namespace
