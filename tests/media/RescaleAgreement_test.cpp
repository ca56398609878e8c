// RescaleRounded against libavutil's av_rescale_rnd over a random table of
// values, divisors and rounding modes.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mathematics.h>
}

#include <random>

#include "base/math/Rational.h"

namespace {

// A value of a random bit length, so that small, 32-bit and 64-bit paths
// are all taken.
int64_t RandomOfLength(std::mt19937_64& random, int maxBits) {
  int bits = static_cast<int>(random() % static_cast<uint64_t>(maxBits)) + 1;
  uint64_t v = random() >> (64 - bits);
  return static_cast<int64_t>(v);
}

TEST(RescaleRounded, EqualsAvRescaleRnd) {
  std::mt19937_64 random(20240607);
  const int modes[] = {kRoundTowardZero, kRoundAwayFromZero, kRoundDown, kRoundUp, kRoundNearest};
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    int64_t a = RandomOfLength(random, 64);
    if (random() & 1) a = -a;
    int64_t b = RandomOfLength(random, 63);
    int64_t c = RandomOfLength(random, 63);
    if (c <= 0) continue;
    int mode = modes[random() % 5];
    // Quotients past 64 bits are where libavutil's long division keeps
    // only the low bits; both sides call those "does not fit" below 2^64.
    __int128 q = static_cast<__int128>(a) * b / c;
    if (q >= (static_cast<__int128>(1) << 64) || q <= -(static_cast<__int128>(1) << 64)) continue;
    ++compared;
    ASSERT_EQ(RescaleRounded(a, b, c, mode), av_rescale_rnd(a, b, c, static_cast<AVRounding>(mode)))
        << a << " * " << b << " / " << c << " mode " << mode;
  }
  EXPECT_GT(compared, 100000);
  // The edges: the most negative value, halves, and exact quotients.
  const int64_t edges[][3] = {{INT64_MIN, 1, 1},    {INT64_MIN, 3, 7},  {INT64_MAX, INT64_MAX, INT64_MAX},
                              {-3, 1, 2},           {3, 1, 2},          {1LL << 40, 1LL << 40, (1LL << 41) + 1},
                              {-(1LL << 62), 4, 8}, {INT32_MAX, INT32_MAX, 3}};
  for (const auto& e : edges) {
    for (int mode : modes) {
      EXPECT_EQ(RescaleRounded(e[0], e[1], e[2], mode), av_rescale_rnd(e[0], e[1], e[2], static_cast<AVRounding>(mode)))
          << e[0] << " * " << e[1] << " / " << e[2] << " mode " << mode;
    }
  }
}

}  // namespace
