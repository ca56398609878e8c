// Every conversion with a SIMD path gives the bytes of its scalar twin, for
// every width from 1 to 70 and odd heights, with the processor's SIMD
// routines in use and with all of them switched off.
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "frame/ConvertYuv.h"
#include "frame/PixelConversionTable.h"
#include "frame/ResampleKernels.h"

using namespace conversion_test;

namespace {

// The features stay in force until scope ends at the return, so one call cannot change the
// routines used by the next. The destination is refilled from the same seed on each call; two runs
// can then differ only in what the converter wrote.
std::vector<uint8_t> ConvertWith(const LCpuFeatures& features, PixelConverter entry, int32_t d,
                                 const LImageBuffer& source) {
  ScopedCpuFeatures scope(features);
  LImageBuffer destination;
  Allocate(destination, d, source.width, source.height);
  FillRandom(destination, 77);  // bytes a conversion keeps must be kept alike
  EXPECT_TRUE(entry(destination, source));
  return PictureBytes(destination);
}

}  // namespace

TEST(SimdAndScalar, EveryTableEntryGivesTheSameBytes) {
  // Read once, outside any ScopedCpuFeatures, so that it is the processor's own set and not one a
  // scope has put in its place.
  const LCpuFeatures detected = GetCpuFeatures();
  for (int s = 0; s < 16; ++s) {
    for (int d = 0; d < 16; ++d) {
      PixelConverter entry = FindPixelConverter(s, d);
      // Pairs without a converter are passed over, and so is a format paired with itself.
      if (!entry || s == d) continue;
      for (int h : {1, 3, 5}) {
        // Widths 1 to 70 leave every possible remainder after blocks of 16, 32 or 64 pixels, so
        // the code for row tails runs at each length.
        for (int w = 1; w <= 70; ++w) {
          LImageBuffer source;
          Allocate(source, s, w, h);
          // Heights stay below 16, so each size has a seed of its own: 1 x 5 gives 21 and 2 x 1
          // gives 33.
          FillRandom(source, static_cast<uint32_t>(w * 16 + h));
          ASSERT_EQ(ConvertWith(detected, entry, d, source), ConvertWith(NoSimd(), entry, d, source))
              << "source " << s << " destination " << d << " size " << w << "x" << h;
        }
      }
    }
  }
}

TEST(SimdAndScalar, SwizzlesWithOnlySse2MatchToo) {
  LCpuFeatures sse2Only;
  sse2Only.sse2 = true;
  for (int w = 1; w <= 70; ++w) {
    LImageBuffer source;
    Allocate(source, kPixelRgba32, w, 3);
    FillRandom(source, static_cast<uint32_t>(w));
    PixelConverter entry = FindPixelConverter(kPixelRgba32, kPixelBgra32);
    ASSERT_EQ(ConvertWith(sse2Only, entry, kPixelBgra32, source), ConvertWith(NoSimd(), entry, kPixelBgra32, source))
        << w;
  }
}

TEST(SimdAndScalar, CentredNv12CopyMatches) {
  for (int w = 1; w <= 70; ++w) {
    LImageBuffer source;
    // The source is odd in both directions, and the destination is 8 columns and 2 rows larger, so
    // a border surrounds the centred picture.
    Allocate(source, kPixelNv12, 2 * w + 1, 5);
    FillRandom(source, static_cast<uint32_t>(w));
    std::vector<uint8_t> results[2];
    for (int k = 0; k < 2; ++k) {
      ScopedCpuFeatures scope(k == 0 ? GetCpuFeatures() : NoSimd());
      LImageBuffer destination;
      Allocate(destination, kPixelI420, 2 * w + 9, 7);
      // With the same seed in both passes, border bytes that the copy leaves alone compare equal.
      FillRandom(destination, 5);
      ASSERT_TRUE(CopyNv12CenteredToI420(destination, source));
      results[k] = PictureBytes(destination);
    }
    EXPECT_EQ(results[0], results[1]) << w;
  }
}

namespace {

// Taps that sum to 16384 with negative lobes, and offsets that keep every
// window inside a row of sourceBytes.
struct HorizontalSetup {
  std::vector<ResampleTap> taps;
  // The records point into taps. Returning the setup keeps those pointers good, but a copy's
  // records would still point into the original's taps.
  std::vector<LResampleContribution> records;
};

// tapStride is in bytes and a tap takes two, so a stride of 16 gives each output a slot of 8 taps.
// When tapsPerOutput is 4, the last four of the slot stay zero.
HorizontalSetup MakeHorizontal(int64_t count, int64_t tapsPerOutput, int64_t tapStride, uint64_t sourceBytes,
                               uint32_t seed) {
  HorizontalSetup h;
  // Outputs come in groups of four, rounded up: a count of 5 makes 2 groups and 8 records.
  int64_t groups = (count + 3) / 4;
  int64_t perGroup = 4 * tapStride / 2;
  h.taps.assign(static_cast<size_t>(groups * perGroup), 0);
  Bytes r(seed);
  for (int64_t g = 0; g < groups; ++g) {
    for (int64_t k = 0; k < 4; ++k) {
      ResampleTap* t = h.taps.data() + g * perGroup + k * (tapStride / 2);
      int32_t sum = 0;
      for (int64_t i = 0; i + 1 < tapsPerOutput; ++i) {
        // A byte of 0 to 255 becomes a tap of -2048 to 4072; bytes up to 85 give the negative
        // ones.
        t[i] = static_cast<ResampleTap>(static_cast<int>(r.Next()) * 24 - 2048);
        sum += t[i];
      }
      t[tapsPerOutput - 1] = static_cast<ResampleTap>(16384 - sum);
    }
  }
  for (int64_t i = 0; i < groups * 4; ++i) {
    uint64_t span = sourceBytes - static_cast<uint64_t>(tapStride / 2);
    // Spreads the offsets evenly and keeps them below span. With 20 source bytes and a stride of
    // 16, span is 12 and one group gets offsets 0, 3, 6 and 9; the last 8-byte window ends at byte
    // 17.
    int64_t offset = static_cast<int64_t>(span * static_cast<uint64_t>(i) / static_cast<uint64_t>(groups * 4));
    // All four records of a group carry the address of the group's first tap, not of their own
    // slot; the kernel finds the slot from the position in the group.
    h.records.push_back({h.taps.data() + (i / 4) * perGroup, offset, tapsPerOutput});
  }
  return h;
}

}  // namespace

TEST(SimdAndScalar, ResamplingKernelsMatch) {
  for (int64_t count = 1; count <= 70; ++count) {
    uint64_t sourceBytes = static_cast<uint64_t>(count) * 3 + 17;
    std::vector<uint8_t> source(sourceBytes);
    Bytes r(static_cast<uint32_t>(count));
    for (uint8_t& b : source) b = r.Next();
    HorizontalSetup h4 = MakeHorizontal(count, 4, 16, sourceBytes, 1);
    HorizontalSetup hn = MakeHorizontal(count, 16, 32, sourceBytes, 2);
    // Room for whole blocks of 16 values, since the kernels may write past count: 17 outputs get
    // 32 places.
    int64_t rounded = (count + 15) / 16 * 16;
    std::vector<int16_t> rows[2][5];
    std::vector<uint8_t> columns[2];
    for (int k = 0; k < 2; ++k) {
      ScopedCpuFeatures scope(k == 0 ? GetCpuFeatures() : NoSimd());
      for (int j = 0; j < 5; ++j) {
        rows[k][j].assign(static_cast<size_t>(rounded), 0);
        // Even rows use the 4-tap kernel and odd rows the N-tap one. Each row also starts j bytes
        // further into the source, so the loads meet different alignments.
        HorizontalSetup& hs = j % 2 ? hn : h4;
        const LResampleContribution* end =
            j % 2 ? ResampleRowsHN(source.data() + j, sourceBytes - 5, rows[k][j].data(), count, {hs.records.data(), 32})
                  : ResampleRowsH4(source.data() + j, sourceBytes - 5, rows[k][j].data(), count, hs.records.data());
        // The N-tap and 4-tap kernels both return the record after the last group used: 8 records
        // on for a count of 5.
        EXPECT_EQ(end, hs.records.data() + (count + 3) / 4 * 4);
      }
      const int16_t* pointers[5] = {rows[k][0].data(), rows[k][1].data(), rows[k][2].data(), rows[k][3].data(),
                                    rows[k][4].data()};
      // An odd number of taps whose sum is 16384: 3 * 6144 - 2 * 1024.
      const ResampleTap vertical[5] = {-1024, 6144, 6144, 6144, -1024};
      // The 0xEE fill shows how far each path writes past count, as the whole block is compared.
      columns[k].assign(static_cast<size_t>(rounded), 0xEE);
      ResampleColumns(columns[k].data(), columns[k].size(), pointers, count, {vertical, 0, 5});
    }
    // The columns are computed from each pass's own rows, so a mismatch here can also cause one in
    // the column comparison below.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(rows[0][j], rows[1][j]) << "count " << count << " row " << j;
    EXPECT_EQ(columns[0], columns[1]) << "count " << count;
  }
}
