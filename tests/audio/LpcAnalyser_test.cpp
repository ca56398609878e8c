// Linear prediction: the taper's shape per frame length, the
// autocorrelation and the Levinson-Durbin coefficients of known signals.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "audio/LpcAnalyser.h"

namespace {

// Each case pairs a frame length with the taper expected at either end: 1000 gives 250. For length
// 3 a quarter rounds down to 0, yet one sample at each end is still zeroed, which leaves only f[1]
// at 1.
TEST(LpcAnalyser, TapersAQuarterAtEachEnd) {
  LLpcAnalyser lpc;
  ASSERT_TRUE(lpc.Ready());
  struct {
    uint64_t length, taper;
  } cases[] = {{1024, 256}, {1000, 250}, {32, 8}, {16384, 4096}, {3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<float> ones(c.length, 1.0f);
    ASSERT_TRUE(lpc.WindowFrame(ones.data(), c.length));
    const double* f = lpc.Frame();
    EXPECT_EQ(f[0], 0.0);
    EXPECT_EQ(f[c.length - 1], 0.0);
    for (uint64_t i = c.taper; i < c.length - c.taper; ++i) ASSERT_EQ(f[i], 1.0) << i;
    if (c.taper > 1) {
      EXPECT_LT(f[c.taper - 1], 1.0);
      // The rise and the fall together span one cosine period of half the frame: 512 for length
      // 1024, so f[1] is about 0.0000376.
      const double half = double(c.length - c.length / 2);
      EXPECT_NEAR(f[1], (1.0 - std::cos(2.0 * M_PI / half)) / 2.0, 1e-15);
      EXPECT_EQ(f[1], f[c.length - 2]);
    }
  }
  std::vector<float> big(16385, 1.0f);
  EXPECT_FALSE(lpc.WindowFrame(big.data(), big.size()));
}

TEST(LpcAnalyser, PredictsAlternatingSignsAndLeavesSilenceAlone) {
  LLpcAnalyser lpc;
  std::vector<float> alternating(1024);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -1.0f : 1.0f;
  lpc.WindowFrame(alternating.data(), 1024);
  lpc.Autocorrelate(1024);
  lpc.order = 1;
  double a[33] = {};
  lpc.SolveLevinson(a);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_NEAR(a[1], 1.0, 0.01);  // x̂[n] = −x[n − 1]

  // A decaying resonance x[n] = 1.8 x[n−1] − 0.9 x[n−2] has order-2
  // coefficients near (1, −1.8, 0.9).
  std::vector<float> ring(4096);
  ring[0] = 1.0f, ring[1] = 1.8f;
  // The impulse every 97 samples excites the resonance again. Without it the signal would die away
  // inside the 1024-sample taper at the front, and little would be left to analyse.
  for (size_t n = 2; n < ring.size(); ++n) ring[n] = 1.8f * ring[n - 1] - 0.9f * ring[n - 2] + (n % 97 == 0 ? 1.0f : 0.0f);
  lpc.WindowFrame(ring.data(), 4096);
  lpc.Autocorrelate(4096);
  lpc.order = 2;
  lpc.SolveLevinson(a);
  EXPECT_NEAR(a[1], -1.8, 0.02);
  EXPECT_NEAR(a[2], 0.9, 0.02);

  std::vector<float> zeros(512, 0.0f);
  lpc.WindowFrame(zeros.data(), 512);
  lpc.Autocorrelate(512);
  EXPECT_EQ(lpc.Autocorrelation()[0], 0.0);
  // The order is still 2 here. With zero energy the solver sets only the leading 1, so the
  // distinct values 5 and 3 show that the other coefficients are not written.
  double kept[3] = {7.0, 5.0, 3.0};
  lpc.SolveLevinson(kept);
  EXPECT_EQ(kept[0], 1.0);
  EXPECT_EQ(kept[1], 5.0);
  EXPECT_EQ(kept[2], 3.0);
}

}  // namespace
