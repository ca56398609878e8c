/*
 * Checks the polyphase filter table that the resampler steps through, by rebuilding its numbers
 * independently. A table holds one row of taps per phase, and step over phases equals the input
 * rate over the output rate. The tests cover the reduced ratio and cutoff, the shape of the
 * coefficients, and what happens when the ratio does not reduce to a small table or the tap count
 * is refused.
 */
#include "audio/ResamplerTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MakeResamplerFilterTable, PhasesStepsAndCutoffsOfTheCommonRates) {
  struct Case {
    int32_t in, out;
    bool approximate;
    int32_t phases, step;
    float centre;  // the cutoff: phase 0's middle tap
  } cases[] = {
      {44100, 48000, false, 160, 147, 0.975f},
      {48000, 44100, false, 147, 160, static_cast<float>(44100.0 / 48000 - 0.046875)},
      {44100, 44100, false, 1, 1, 0.953125f},
      {44100, 44100, true, 1, 1, 0.953125f},
      {22050, 44100, false, 2, 1, 0.975f},
      {96000, 48000, false, 1, 2, static_cast<float>(0.5 - 0.046875)},
      {44100, 48000, true, 160, 147, 0.975f},
      {44100, 0, false, 1, 1, 0.953125f},  // a missing output rate counts as 44100
  };
  for (const Case& c : cases) {
    LResamplerFilterTable table;
    // The ratio is reduced by the common divisor: 44100 and 48000 share 300, giving 147 steps over
    // 160 phases.
    MakeResamplerFilterTable(&table, c.in, c.out, 15, c.approximate);
    EXPECT_EQ(table.phases, c.phases) << c.in << " " << c.out;
    EXPECT_EQ(table.step, c.step) << c.in << " " << c.out;
    ASSERT_NE(table.coefficients, nullptr);
    // At distance 0 both the sinc and the window are 1, so the middle of 15 taps, index 7, holds
    // the bare cutoff.
    EXPECT_EQ(table.coefficients[7], c.centre) << c.in << " " << c.out;
  }
  EXPECT_EQ(static_cast<float>(48000 == 0 ? 0 : 44100.0 / 48000 - 0.046875), 0.871875f);
}

TEST(MakeResamplerFilterTable, CoefficientsAreAWindowedSincMirroredBetweenPhases) {
  LResamplerFilterTable table;
  MakeResamplerFilterTable(&table, 44100, 48000, 31, false);
  ASSERT_EQ(table.taps, 31);
  const int32_t n = table.phases;
  auto at = [&](int32_t p, int32_t j) { return table.coefficients[p * 31 + j]; };
  for (int32_t p = 1; p < n; ++p) {
    // Tap 0 has no partner, since 31 - 0 lies outside the row. Phase 1, tap 1 pairs with phase
    // 159, tap 30.
    for (int32_t j = 1; j < 31; ++j) ASSERT_EQ(at(p, j), at(n - p, 31 - j)) << p << " " << j;
  }
  for (int32_t j = 0; j < 15; ++j) EXPECT_EQ(at(0, j), at(0, 30 - j));
  // A low-pass filter: each phase sums to about 1 (unity gain at DC), and
  // the window takes the outer taps close to 0.
  for (int32_t p = 0; p < n; ++p) {
    double sum = 0;
    for (int32_t j = 0; j < 31; ++j) sum += at(p, j);
    EXPECT_NEAR(sum, 1.0, 0.02) << p;
  }
  EXPECT_LT(std::fabs(at(0, 0)), 0.01f);
  // One tap worked by hand: phase 0, tap 8 (d = -7), fc 0.975, beta 5.6, M = 15.
  auto i0 = [](double x) {
    double s = 0, t = 1;
    // The series must stop at k = 6, as the comparison below is exact: at x = 5.6 the next term is
    // about 0.07, enough to change the float.
    for (int k = 0; k <= 6; ++k) {
      if (k) t *= (x * x / 4) / (k * k);
      s += t;
    }
    return s;
  };
  const double pi = 3.14159265358979323846, d = -7;
  double want = 0.975 * std::sin(pi * 0.975 * d) / (pi * 0.975 * d) * i0(5.6 * std::sqrt(1 - d * d / 256)) / i0(5.6);
  EXPECT_EQ(at(0, 8), static_cast<float>(want));
}

TEST(MakeResamplerFilterTable, OddRatesFallBackToTheApproximateSearchAndEvenTapsChangeNothing) {
  LResamplerFilterTable table;
  MakeResamplerFilterTable(&table, 44101, 48000, 15, false);  // exact would need 48000 phases
  EXPECT_GE(table.phases, 1);
  EXPECT_LE(table.phases, 255);
  // The fallback gives up the exact ratio for at most 255 phases, so the speed is checked within a
  // tolerance.
  EXPECT_NEAR(static_cast<double>(table.step) / table.phases, 44101.0 / 48000, 0.001);
  ASSERT_NE(table.coefficients, nullptr);

  LResamplerFilterTable kept;
  MakeResamplerFilterTable(&kept, 44100, 48000, 15, false);
  float* coefficients = kept.coefficients;
  // A rebuild would give 6 phases and step 1, so the old values and pointer show the table was
  // left alone.
  MakeResamplerFilterTable(&kept, 8000, 48000, 16, false);
  EXPECT_EQ(kept.phases, 160);
  EXPECT_EQ(kept.step, 147);
  EXPECT_EQ(kept.coefficients, coefficients);
  MakeResamplerFilterTable(&kept, 8000, 48000, -3, false);
  EXPECT_EQ(kept.phases, 160);

  // The largest exact table still built: 11025 to 192000 Hz, 2560 phases.
  LResamplerFilterTable large;
  MakeResamplerFilterTable(&large, 11025, 192000, 15, false);
  EXPECT_EQ(large.phases, 2560);
  EXPECT_EQ(large.step, 147);
}

}  // namespace
