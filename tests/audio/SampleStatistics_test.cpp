/*
 * Checks the measuring and scaling of interleaved float blocks: time conversion, peaks, mean
 * squares, gains and the clearing of non-finite samples. Where a routine has a fast and a scalar
 * path, the test runs it normally, then again with the scalar path forced, and compares the
 * results. The switch between paths is shared state, so it is held by a scoped object.
 */
#include "audio/SampleStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/FourLanePath.h"
#include "base/media/AudioSourceOps.h"

namespace {

// Forces the scalar paths for the lifetime of the object, also when a test returns early. The
// destructor switches forcing off rather than restoring the earlier state, so an inner object
// would end an outer one's effect.
struct ScalarPaths {
  ScalarPaths() { ForceScalarAudioPaths(true); }
  ~ScalarPaths() { ForceScalarAudioPaths(false); }
};

TEST(MillisecondsToSamples, WholeSecondsFirstTruncatingTowardZero) {
  // The whole second gives 44100 samples and the remaining 500 ms give 22050.
  EXPECT_EQ(MillisecondsToSamples(1500, 44100), 66150);
  EXPECT_EQ(MillisecondsToSamples(-1, 44100), -44);
  EXPECT_EQ(MillisecondsToSamples(1500, 0), 0);
  EXPECT_EQ(MillisecondsToSamples(1500, -8000), 0);
  // Ten years at 768 kHz: no overflow in the product.
  const int64_t tenYears = 10LL * 365 * 24 * 3600 * 1000;
  EXPECT_EQ(MillisecondsToSamples(tenYears, 768000), tenYears / 1000 * 768000);
  EXPECT_EQ(SamplesToMilliseconds(66150, 44100), 1500);
  EXPECT_EQ(SamplesToMilliseconds(44099, 44100), 999);
  // -44 samples are about -0.998 ms, which truncates to 0 and not to -1.
  EXPECT_EQ(SamplesToMilliseconds(-44, 44100), 0);
  EXPECT_EQ(SamplesToMilliseconds(100, 0), 0);
}

TEST(GetBlockPeak, MagnitudeOfTheLargestValueWhicheverItsSign) {
  std::vector<float> negative(10, -0.5f);
  EXPECT_EQ(GetBlockPeak(negative.data(), 5, 2), 0.5f);
  std::vector<float> zeros(8, 0.0f);
  EXPECT_EQ(GetBlockPeak(zeros.data(), 4, 2), 0.0f);
  EXPECT_EQ(GetBlockMeanSquare(zeros.data(), 4, 2), 0.0f);
  EXPECT_EQ(GetBlockPeak(nullptr, 4, 2), 0.0f);
  std::vector<float> mixed = {0.25f, -0.75f, 0.5f, 0.75f};
  EXPECT_EQ(GetBlockPeak(mixed.data(), 2, 2), 0.75f);
  EXPECT_EQ(GetChannelPeak(0, mixed.data(), 2, 2), 0.5f);
  EXPECT_EQ(GetChannelPeak(1, mixed.data(), 2, 2), 0.75f);
  // The same four values read as four mono frames, so channel 0 now includes the -0.75.
  EXPECT_EQ(GetChannelPeak(0, mixed.data(), 4, 1), 0.75f);
}

TEST(GetBlockPeakPosition, ReportsTheFrameOfTheFirstWinningSample) {
  std::vector<float> stereo(16, 0.1f);
  stereo[7] = -0.9f;  // sample 7 is frame 3, right channel
  int64_t frame = -1;
  EXPECT_EQ(GetBlockPeakPosition(stereo.data(), 8, 2, &frame), 0.9f);
  EXPECT_EQ(frame, 3);
  // A tie between +0.9 and -0.9 goes to the maximum; repeats keep the first.
  stereo[12] = 0.9f;
  stereo[14] = 0.9f;
  EXPECT_EQ(GetBlockPeakPosition(stereo.data(), 8, 2, &frame), 0.9f);
  // Sample 12 is frame 6. It wins over the equally large negative value at frame 3, although that
  // comes earlier, and over its repeat at frame 7.
  EXPECT_EQ(frame, 6);
  std::vector<float> zeros(6, 0.0f);
  EXPECT_EQ(GetBlockPeakPosition(zeros.data(), 3, 2, &frame), 0.0f);
  // The frame still held 6, so silence must write a position too.
  EXPECT_EQ(frame, 0);
}

TEST(ApplyGain, ScalesTheBlockOrOneChannel) {
  std::vector<float> s = {1.0f, 2.0f, 3.0f, 4.0f};
  // The count here is in samples, whereas the channel version below takes frames and then
  // channels.
  ApplyGain(0.5f, s.data(), 4);
  EXPECT_EQ(s, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  ApplyChannelGain(1, 2.0f, s.data(), 2, 2);
  EXPECT_EQ(s, (std::vector<float>{0.5f, 2.0f, 1.5f, 4.0f}));
}

TEST(GetBlockMeanSquare, BothPathsAgreeWithADoubleSum) {
  // 1003 is not a multiple of 4, so a four-lane loop leaves a remainder that must still be summed.
  std::vector<float> s(1003);
  for (size_t i = 0; i < s.size(); ++i) s[i] = std::sin(0.01f * static_cast<float>(i)) * 0.8f;
  double exact = 0;
  for (float v : s) exact += static_cast<double>(v) * v;
  exact /= static_cast<double>(s.size());
  float fast = GetBlockMeanSquare(s.data(), 1003, 1);
  float scalar;
  {
    // The inner block ends the forcing as soon as the scalar result is taken.
    ScalarPaths scalarOnly;
    scalar = GetBlockMeanSquare(s.data(), 1003, 1);
  }
  EXPECT_NEAR(fast, exact, exact * 1e-5);
  EXPECT_NEAR(scalar, exact, exact * 1e-5);
  EXPECT_EQ(GetBlockMeanSquare(s.data(), 0, 1), 0.0f);
  std::vector<float> stereo = {1.0f, 0.0f, 3.0f, 2.0f};
  // The divisor is the frame count: (1 + 9) / 2 is 5 on the left and (0 + 4) / 2 is 2 on the
  // right.
  EXPECT_EQ(GetChannelMeanSquare(0, stereo.data(), 2, 2), 5.0f);
  EXPECT_EQ(GetChannelMeanSquare(1, stereo.data(), 2, 2), 2.0f);
  EXPECT_EQ(GetChannelMeanSquare(1, stereo.data(), 0, 2), 0.0f);
}

TEST(ClearNonFiniteAndGetPeak, ZeroesDamagedSamplesIdenticallyOnBothPaths) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Long enough for the widest lanes; damage early, late and in the tail.
  std::vector<float> clean(101);
  for (size_t i = 0; i < clean.size(); ++i) clean[i] = 0.01f * static_cast<float>(i % 37) - 0.2f;
  // The other values lie between -0.2 and 0.16, so this one sets the peak unless the damage is
  // finite and larger, like 3e38.
  clean[70] = -0.95f;
  struct Case {
    std::vector<std::pair<size_t, float>> damage;
    float peak;
  } cases[] = {
      {{}, 0.95f},
      {{{3, nan}}, 0.95f},
      {{{40, inf}, {41, -inf}}, 0.95f},
      {{{100, nan}, {5, 3e38f}}, 3e38f},
  };
  for (const Case& c : cases) {
    std::vector<float> a = clean;
    for (auto [at, value] : c.damage) a[at] = value;
    // The routine changes its buffer, so each path needs its own damaged copy.
    std::vector<float> b = a;
    float fast = ClearNonFiniteAndGetPeak(a.data(), static_cast<int64_t>(a.size()));
    float scalar;
    {
      ScalarPaths scalarOnly;
      scalar = ClearNonFiniteAndGetPeak(b.data(), static_cast<int64_t>(b.size()));
    }
    EXPECT_EQ(fast, c.peak);
    EXPECT_EQ(scalar, fast);
    // A byte comparison also tells 0.0 from -0.0, which float equality would not.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    for (auto [at, value] : c.damage) EXPECT_EQ(a[at], std::isfinite(value) ? value : 0.0f) << at;
  }
}

}  // namespace
