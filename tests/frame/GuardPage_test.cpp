// Conversions and kernels never touch a byte past a plane: every plane here
// ends where an inaccessible page begins, so a stray read or write faults.
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "frame/ConvertYuv.h"
#include "frame/PixelConversionTable.h"
#include "frame/ResampleKernels.h"
#include "frame/SplitChromaPairs.h"

using namespace conversion_test;

namespace {

const int kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 17, 31, 32, 33, 63, 64, 65, 70, 127, 128, 129, 130};

}  // namespace

TEST(GuardPages, NoEntryReadsOrWritesPastAPlane) {
  for (bool simd : {true, false}) {
    ScopedCpuFeatures scope(simd ? GetCpuFeatures() : NoSimd());
    for (int s = 0; s < 16; ++s) {
      for (int d = 0; d < 16; ++d) {
        PixelConverter entry = FindPixelConverter(s, d);
        if (!entry) continue;
        for (int w : kWidths) {
          for (int h : {1, 2, 3}) {
            GuardedImage source(s, w, h), destination(d, w, h);
            ASSERT_TRUE(source.buffer.IsValid()) << s << " " << w << "x" << h;
            ASSERT_TRUE(destination.buffer.IsValid()) << d << " " << w << "x" << h;
            FillRandom(source.buffer, static_cast<uint32_t>(w));
            // Tight odd-width YUY2 destinations are refused (the copy aside); the rest convert.
            bool refused = d == kPixelYuy2 && s != d && w % 2 == 1;
            EXPECT_EQ(entry(destination.buffer, source.buffer), !refused)
                << "source " << s << " destination " << d << " size " << w << "x" << h;
          }
        }
      }
    }
  }
}

TEST(GuardPages, CentredEntriesStayInsideBothPictures) {
  for (int w : kWidths) {
    GuardedImage source(kPixelNv12, w, 3), destination(kPixelI420, w + 3, 5), smaller(kPixelI420, (w + 1) / 2, 2);
    FillRandom(source.buffer, 3);
    EXPECT_TRUE(CopyNv12CenteredToI420(destination.buffer, source.buffer)) << w;
    EXPECT_TRUE(CopyNv12CenteredToI420(smaller.buffer, source.buffer)) << w;
    GuardedImage i420(kPixelI420, w, 3), bgra(kPixelBgra32, w + 5, 4);
    FillRandom(i420.buffer, 4);
    EXPECT_TRUE(FindPixelConverter(kPixelI420, kPixelBgra32)(bgra.buffer, i420.buffer)) << w;
  }
}

TEST(GuardPages, ChromaSplitAndResamplingStayInsideTheirRows) {
  for (uint64_t pairs : {1, 31, 32, 63, 64, 65, 100, 200}) {
    GuardedImage nv12(kPixelNv12, static_cast<int32_t>(2 * pairs), 2), i420(kPixelI420, static_cast<int32_t>(2 * pairs), 2);
    LImagePlanes s, d;
    ASSERT_TRUE(GetImagePlanes(s, nv12.buffer));
    ASSERT_TRUE(GetImagePlanes(d, i420.buffer));
    for (uint64_t threshold : {uint64_t{1}, uint64_t{0}}) {  // streaming stores, then the default
      SetChromaStreamingThreshold(threshold);
      SplitChromaPairs(s.plane[1], d.plane[1], d.plane[2], 1, pairs, s.stride[1], d.stride[1], d.stride[2]);
    }
  }
  for (int64_t count = 1; count <= 40; ++count) {
    // A source row of count bytes ends at the guard page; filters near the
    // right edge reach past it with zero taps, which must not be read.
    GuardedImage row(kPixelIndexed8, static_cast<int32_t>(count), 1);
    LImagePlanes p;
    ASSERT_TRUE(GetImagePlanes(p, row.buffer));
    std::vector<ResampleTap> taps(static_cast<size_t>((count + 3) / 4 * 4 * 8), 0);
    std::vector<LResampleContribution> records;
    for (int64_t i = 0; i < (count + 3) / 4 * 4; ++i) {
      taps[static_cast<size_t>(i * 8)] = 16384;
      records.push_back({taps.data() + (i / 4) * 32, i < count ? i : count - 1, 8});
    }
    std::vector<int16_t> out(static_cast<size_t>((count + 15) / 16 * 16), 0);
    for (bool simd : {true, false}) {
      ScopedCpuFeatures scope(simd ? GetCpuFeatures() : NoSimd());
      ResampleRowsH4(p.plane[0], static_cast<uint64_t>(count), out.data(), count, records.data());
      std::vector<LResampleContribution> hn = records;
      for (int64_t i = 0; i < static_cast<int64_t>(hn.size()); ++i) hn[static_cast<size_t>(i)].taps = taps.data() + (i / 4) * 32;
      ResampleRowsHN(p.plane[0], static_cast<uint64_t>(count), out.data(), count, {hn.data(), 16});
      for (int64_t x = 0; x < count; ++x) ASSERT_EQ(out[static_cast<size_t>(x)], p.plane[0][x]) << count << " " << x;

      // The vertical pass into a destination row that ends at the guard page.
      GuardedImage dst(kPixelIndexed8, static_cast<int32_t>(count), 1);
      LImagePlanes q;
      ASSERT_TRUE(GetImagePlanes(q, dst.buffer));
      const int16_t* rows[3] = {out.data(), out.data(), out.data()};
      const ResampleTap vertical[3] = {4096, 8192, 4096};
      ResampleColumns(q.plane[0], static_cast<uint64_t>(count), rows, count, {vertical, 0, 3});
      for (int64_t x = 0; x < count; ++x) ASSERT_EQ(q.plane[0][x], p.plane[0][x]) << count << " " << x;
    }
  }
}
