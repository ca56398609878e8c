#include "frame/ResampleKernels.h"

#include <gtest/gtest.h>

#include <vector>

#include "ConversionTestSupport.h"

using namespace conversion_test;

namespace {

// One group of four outputs whose taps are (-2048, 10240, 10240, -2048),
// each over its own four source bytes.
struct SharpenGroup {
  std::vector<ResampleTap> taps = std::vector<ResampleTap>(32, 0);
  std::vector<LResampleContribution> records;
  SharpenGroup() {
    for (int k = 0; k < 4; ++k) {
      const ResampleTap t[4] = {-2048, 10240, 10240, -2048};
      std::copy(t, t + 4, taps.begin() + 8 * k);
      records.push_back({taps.data(), 4 * k, 4});
    }
  }
};

}  // namespace

TEST(ResampleKernels, SumsRoundAndClampAsTheScalarLoop) {
  const uint8_t source[16] = {0, 255, 255, 0, 255, 0, 0, 255, 10, 20, 30, 40, 0, 0, 0, 0};
  for (bool simd : {true, false}) {
    ScopedCpuFeatures scope(simd ? GetCpuFeatures() : NoSimd());
    SharpenGroup g;
    std::vector<int16_t> out(16, -1);
    ResampleRowsH4(source, sizeof source, out.data(), 3, g.records.data());
    EXPECT_EQ(out[0], 255);  // 319 before clamping
    EXPECT_EQ(out[1], 0);    // -64
    EXPECT_EQ(out[2], 25);
    EXPECT_EQ(out[3], 0);    // the group's fourth value is written too
    EXPECT_EQ(out[4], -1);   // and nothing after it

    // The same filter padded to eight taps through the N-tap kernel.
    std::vector<ResampleTap> taps8(32, 0);
    for (int k = 0; k < 4; ++k) std::copy(g.taps.begin() + 8 * k, g.taps.begin() + 8 * k + 4, taps8.begin() + 8 * k);
    std::vector<LResampleContribution> records = g.records;
    records[0].taps = taps8.data();
    records[3].sourceOffset = 8;  // every window of 8 bytes inside the row
    std::vector<int16_t> outN(16, -1);
    const LResampleContribution* end = ResampleRowsHN(source, sizeof source, outN.data(), 3, {records.data(), 16});
    EXPECT_EQ(end, records.data() + 4);
    EXPECT_EQ((std::vector<int16_t>(outN.begin(), outN.begin() + 3)), (std::vector<int16_t>{255, 0, 25}));
  }
}

TEST(ResampleKernels, VerticalBlocksOfSixteenWhenTheRowHasRoom) {
  std::vector<int16_t> row(16, 100);
  const int16_t* rows[2] = {row.data(), row.data()};
  const ResampleTap taps[2] = {8192, 8192};
  for (bool simd : {true, false}) {
    ScopedCpuFeatures scope(simd ? GetCpuFeatures() : NoSimd());
    std::vector<uint8_t> roomy(16, 0xEE), tight(16, 0xEE);
    ResampleColumns(roomy.data(), roomy.size(), rows, 5, {taps, 0, 2});
    ResampleColumns(tight.data(), 5, rows, 5, {taps, 0, 2});
    EXPECT_EQ(roomy, std::vector<uint8_t>(16, 100));  // the whole block: 11 values past the picture
    EXPECT_EQ(tight, (std::vector<uint8_t>{100, 100, 100, 100, 100, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                           0xEE, 0xEE, 0xEE}));
  }
}

TEST(ResampleKernels, OddTapCountsReadNoRowAfterTheLast) {
  // Three taps: the third row is the last pointer given; a fourth is never looked at.
  std::vector<int16_t> a(16, 40), b(16, 80), c(16, 120);
  const int16_t* rows[3] = {a.data(), b.data(), c.data()};
  const ResampleTap taps[3] = {4096, 8192, 4096};
  std::vector<uint8_t> out(16, 0);
  ResampleColumns(out.data(), out.size(), rows, 16, {taps, 0, 3});
  EXPECT_EQ(out, std::vector<uint8_t>(16, 80));
}
