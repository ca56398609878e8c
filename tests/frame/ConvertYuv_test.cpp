/*
 * Checks conversions between planar I420, semi-planar NV12 and packed YUY2 pictures, and the
 * change between limited and full sample range. A case allocates a source, fills it with chosen or
 * seeded random bytes, runs one conversion and reads the result back through plane pointers or as
 * one byte vector. Where a faster path exists, the same input also runs through the plain loop and
 * the two results must match. The streaming threshold is shared state that outlives a case, so the
 * case that changes it sets it back at its end.
 */
#include "frame/ConvertYuv.h"

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "frame/SplitChromaPairs.h"

using namespace conversion_test;

namespace {

// Runs one range change over a row of samples (luma plane and both chroma
// planes carry the same values).
std::vector<int> MapRange(bool toFull, const std::vector<int>& values, bool chroma) {
  // Chroma planes are half as wide as luma, so n values need a picture 2n wide to give n chroma
  // samples, and two rows to fill one chroma row. Only the first n luma samples are written and
  // read back.
  int32_t w = static_cast<int32_t>(values.size()) * 2;
  LImageBuffer source, destination;
  Allocate(source, toFull ? kPixelI420 : kPixelI420Full, w, 2);
  Allocate(destination, toFull ? kPixelI420Full : kPixelI420, w, 2);
  LImagePlanes s;
  EXPECT_TRUE(GetImagePlanes(s, source));
  for (size_t i = 0; i < values.size(); ++i) {
    s.Row(0, 0)[i] = static_cast<uint8_t>(values[i]);
    // Both chroma planes get the same values, so the loop below can demand that Cb and Cr go
    // through the same mapping.
    s.Row(1, 0)[i] = s.Row(2, 0)[i] = static_cast<uint8_t>(values[i]);
  }
  EXPECT_TRUE(destination.ConvertFrom(source));
  LImagePlanes d;
  EXPECT_TRUE(GetImagePlanes(d, destination));
  std::vector<int> out;
  for (size_t i = 0; i < values.size(); ++i) {
    out.push_back(chroma ? d.Row(1, 0)[i] : d.Row(0, 0)[i]);
    if (chroma) {
      EXPECT_EQ(d.Row(2, 0)[i], d.Row(1, 0)[i]);
    }
  }
  return out;
}

}  // namespace

TEST(YuvRange, LimitedAndFullMapAsTheTableSays) {
  // Limited luma follows (v - 16) * 255 / 219 with clamping: 128 gives 130.4, so 130, while 240
  // would pass 255 and 0 would go negative, so they stop at 255 and 0.
  EXPECT_EQ(MapRange(true, {16, 17, 128, 235, 240, 0}, false), (std::vector<int>{0, 1, 130, 255, 255, 0}));
  EXPECT_EQ(MapRange(true, {128, 16, 240, 250}, true), (std::vector<int>{128, 1, 255, 255}));
  EXPECT_EQ(MapRange(false, {0, 255, 128}, false), (std::vector<int>{16, 235, 126}));
  // The chroma mapping is not symmetric around 128: full 0 lands on 15, which is 113 below, and
  // 255 lands on 240, which is 112 above. A clamp to 16 would break this expectation.
  EXPECT_EQ(MapRange(false, {0, 128, 255}, true), (std::vector<int>{15, 128, 240}));
  // There and back keeps black, mid grey and white.
  EXPECT_EQ(MapRange(false, MapRange(true, {16, 128, 235}, false), false), (std::vector<int>{16, 128, 235}));
}

TEST(Yuy2ToI420, ChromaComesFromTheTopRowOfEachPair) {
  LImageBuffer source, destination;
  Allocate(source, kPixelYuy2, 3, 3);
  // Each group of four bytes is Y0, Cb, Y1, Cr. Three pixels need two whole groups, so the 99 is
  // the luma of a fourth column outside the picture. The chroma of the middle row, 60 to 90,
  // differs from its neighbours so that averaging rows or taking the lower one would show.
  const uint8_t rows[3][8] = {{10, 20, 11, 30, 12, 40, 99, 50},
                              {13, 60, 14, 70, 15, 80, 99, 90},
                              {16, 21, 17, 31, 18, 41, 99, 51}};
  for (int y = 0; y < 3; ++y) std::memcpy(Pixel(source, 0, y), rows[y], 8);
  Allocate(destination, kPixelI420, 3, 3);
  ASSERT_TRUE(destination.ConvertFrom(source));
  LImagePlanes d;
  ASSERT_TRUE(GetImagePlanes(d, destination));
  EXPECT_EQ((std::vector<int>{d.Row(0, 0)[0], d.Row(0, 0)[1], d.Row(0, 0)[2]}), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ((std::vector<int>{d.Row(0, 1)[0], d.Row(0, 1)[2], d.Row(0, 2)[2]}), (std::vector<int>{13, 15, 18}));
  EXPECT_EQ((std::vector<int>{d.Row(1, 0)[0], d.Row(1, 0)[1], d.Row(2, 0)[0], d.Row(2, 0)[1]}),
            (std::vector<int>{20, 40, 30, 50}));
  // The third row has no partner below it, so the second chroma row comes from that row alone.
  EXPECT_EQ((std::vector<int>{d.Row(1, 1)[0], d.Row(1, 1)[1], d.Row(2, 1)[0], d.Row(2, 1)[1]}),
            (std::vector<int>{21, 41, 31, 51}));
}

TEST(Yuy2ToI420, TightOddRowsBorrowTheCrOfTheGroupBefore) {
  std::vector<uint8_t> memory = {10, 20, 11, 30, 12, 40};  // the last group's Y1 and Cr are missing
  LImageBuffer source, destination;
  // The row ends after six bytes: one full group, then only Y0 and Cb. The second group's Cr would
  // be at index 7, past the end of the vector, so the third pixel keeps its own Cb of 40 and takes
  // Cr 30 from the first group.
  WrapTightYuy2(source, memory, 3, 1);
  Allocate(destination, kPixelI420, 3, 1);
  ASSERT_TRUE(destination.ConvertFrom(source));
  LImagePlanes d;
  ASSERT_TRUE(GetImagePlanes(d, destination));
  EXPECT_EQ((std::vector<int>{d.Row(0, 0)[2], d.Row(1, 0)[1], d.Row(2, 0)[1]}), (std::vector<int>{12, 40, 30}));
}

TEST(I420ToYuy2, OddWidthRepeatsTheLastY) {
  LImageBuffer source, destination;
  Allocate(source, kPixelI420, 3, 1);
  LImagePlanes s;
  ASSERT_TRUE(GetImagePlanes(s, source));
  const uint8_t y[3] = {1, 2, 3};
  std::memcpy(s.Row(0, 0), y, 3);
  s.Row(1, 0)[0] = 10;
  s.Row(1, 0)[1] = 11;
  s.Row(2, 0)[0] = 20;
  s.Row(2, 0)[1] = 21;
  LImageFormat f;
  f.Set(kPixelYuy2, 3, 1);
  destination.SetFormat(f);  // no memory yet: the entry allocates it
  ASSERT_TRUE(ConvertI420LimitedToYuy2(destination, source));
  // Three pixels still fill two groups. The second group has only one real luma sample, 3, which
  // is stored in both luma places around Cb 11 and Cr 21.
  EXPECT_EQ(PictureBytes(destination), (std::vector<uint8_t>{1, 10, 2, 20, 3, 11, 3, 21}));
}

TEST(Nv12ToI420, ShortAndLongRowsGiveTheSamePlanes) {
  for (int w : {126, 127, 128, 130}) {  // 63, 64 (twice) and 65 pairs per row
    LImageBuffer source, simd, plain;
    // Five rows give three chroma rows, the last of which belongs to a single luma row.
    Allocate(source, kPixelNv12, w, 5);
    FillRandom(source, static_cast<uint32_t>(w));
    {
      // The override lives only inside these braces, so the conversion after them runs with the
      // usual CPU features.
      ScopedCpuFeatures off(NoSimd());
      ASSERT_TRUE(ConvertNv12ToI420Limited(plain, source));
    }
    ASSERT_TRUE(ConvertNv12ToI420Limited(simd, source));
    EXPECT_EQ(simd.format, kPixelI420);
    EXPECT_EQ(simd.width, w);
    EXPECT_EQ(simd.stride1 % 16, 0u);
    EXPECT_EQ(PictureBytes(simd), PictureBytes(plain)) << w;
    LImagePlanes s, d;
    ASSERT_TRUE(GetImagePlanes(s, source));
    ASSERT_TRUE(GetImagePlanes(d, plain));
    // Matching results alone could both be wrong, so one late pair of the last chroma row is
    // compared with the source. For w = 126 the index is 62, read from bytes 124 (Cb) and 125
    // (Cr).
    EXPECT_EQ(d.Row(1, 2)[w / 2 - 1], s.Row(1, 2)[2 * (w / 2 - 1)]);
    EXPECT_EQ(d.Row(2, 2)[w / 2 - 1], s.Row(1, 2)[2 * (w / 2 - 1) + 1]);
  }
}

TEST(Nv12ToI420, DestinationOfAnyFormatBecomesI420OfTheSourceSize) {
  LImageBuffer source, destination;
  Allocate(source, kPixelNv12, 7, 5);
  // Format and size both differ from the result, so leftovers of the old layout would show in the
  // three checks below.
  Allocate(destination, kPixelRgb24, 20, 30);
  ASSERT_TRUE(ConvertNv12ToI420Limited(destination, source));
  EXPECT_EQ(destination.format, kPixelI420);
  EXPECT_EQ(destination.width, 7);
  EXPECT_EQ(destination.height, 5);
}

TEST(SplitChromaPairs, ContiguousBlockAndAlignmentsAgreeWithTheByteLoop) {
  // 8 rows of 8 pairs, contiguous: one SIMD run of 64 pairs; then rows with
  // padding and every mix of aligned and unaligned streams.
  struct Case {
    uint32_t rows;
    // Pairs per row, then the byte strides of the source, Cb and Cr. A stride equal to the row's
    // own bytes leaves no gap between rows.
    uint64_t pairs, ss, bs, rs;
    int misalign;  // bit 0 source, 1 Cb, 2 Cr
  };
  const Case cases[] = {{8, 8, 16, 8, 8, 0},      {3, 64, 128, 64, 64, 0},  {3, 64, 128, 64, 64, 7},
                        {2, 100, 208, 112, 112, 1}, {2, 100, 208, 112, 112, 2}, {2, 100, 208, 112, 112, 4},
                        {4, 63, 128, 64, 64, 0},  {1, 200, 400, 200, 200, 3}};
  for (uint64_t threshold : {uint64_t{1}, uint64_t{0}}) {  // streaming stores, then the default
    SetChromaStreamingThreshold(threshold);
    for (const Case& c : cases) {
      // Alignment can skip up to 15 bytes and the deliberate offset one more, so 32 spare bytes
      // cover both. Whole vectors are compared later, so a write into row padding shows up as
      // well.
      std::vector<uint8_t> src(c.rows * c.ss + 32), cb1(c.rows * c.bs + 32), cr1(c.rows * c.rs + 32);
      Bytes r(static_cast<uint32_t>(c.pairs));
      for (uint8_t& b : src) b = r.Next();
      std::vector<uint8_t> cb2 = cb1, cr2 = cr1;
      auto at = [](std::vector<uint8_t>& v, bool off) {
        uint8_t* p = v.data();
        // Moves up to the next multiple of 16: an address ending in 8 moves by 8, and an aligned
        // one by 16 % 16 = 0.
        p += (16 - reinterpret_cast<uintptr_t>(p) % 16) % 16;
        return p + (off ? 1 : 0);
      };
      // The masked bit becomes a bool, so bits 1, 2 and 4 all shift their stream by exactly one
      // byte.
      const uint8_t* s = at(src, c.misalign & 1);
      SplitChromaPairs(s, at(cb1, c.misalign & 2), at(cr1, c.misalign & 4), c.rows, c.pairs, c.ss, c.bs, c.rs);
      SplitChromaPairsPlain(s, at(cb2, c.misalign & 2), at(cr2, c.misalign & 4), c.rows, c.pairs, c.ss, c.bs, c.rs);
      EXPECT_EQ(cb1, cb2) << c.pairs << " " << c.misalign;
      EXPECT_EQ(cr1, cr2) << c.pairs << " " << c.misalign;
    }
  }
  // The threshold is global, so later cases would otherwise inherit the last value set.
  SetChromaStreamingThreshold(0);
}

TEST(CopyNv12CenteredToI420, PlacesOrCropsAroundTheMiddle) {
  struct Case {
    int sw, sh, dw, dh;
    // Top-left corner in the destination, top-left corner in the source, then the size of the
    // copied area, all in luma samples.
    int dx, dy, sx, sy, cols, rows;
  };
  const Case cases[] = {
      {4, 4, 8, 8, 2, 2, 0, 0, 4, 4},  // smaller source in the middle
      {8, 8, 4, 4, 0, 0, 2, 2, 4, 4},  // the middle of a larger source
      {4, 4, 7, 7, 2, 2, 0, 0, 4, 4},  // (7 - 4) / 2 = 1 rounds up to 2
  };
  for (const Case& c : cases) {
    LImageBuffer source, destination;
    Allocate(source, kPixelNv12, c.sw, c.sh);
    FillRandom(source, 1);
    Allocate(destination, kPixelI420, c.dw, c.dh);
    LImagePlanes d0;
    ASSERT_TRUE(GetImagePlanes(d0, destination));
    // 0xEE marks bytes that the copy must leave alone. One fill from the first plane over the
    // whole data size also covers both chroma planes.
    std::memset(d0.plane[0], 0xEE, destination.GetDataSize());
    ASSERT_TRUE(CopyNv12CenteredToI420(destination, source));
    LImagePlanes s, d;
    ASSERT_TRUE(GetImagePlanes(s, source));
    ASSERT_TRUE(GetImagePlanes(d, destination));
    for (int y = 0; y < c.dh; ++y) {
      for (int x = 0; x < c.dw; ++x) {
        bool inside = x >= c.dx && x < c.dx + c.cols && y >= c.dy && y < c.dy + c.rows;
        int expected = inside ? s.Row(0, y - c.dy + c.sy)[x - c.dx + c.sx] : 0xEE;
        ASSERT_EQ(d.Row(0, y)[x], expected) << c.sw << "->" << c.dw << " at " << x << "," << y;
      }
    }
    for (int y = 0; y < d.chromaRows; ++y) {
      for (int x = 0; x < d.chromaWidth; ++x) {
        // Halving the luma rectangle gives the chroma one: offset 2 and 4 columns cover chroma
        // columns 1 and 2, since (2 + 4) / 2 = 3 is the open end. This needs even offsets, which
        // is why the 7 wide case starts at 2 and not 1.
        bool inside = x >= c.dx / 2 && x < (c.dx + c.cols) / 2 && y >= c.dy / 2 && y < (c.dy + c.rows) / 2;
        // sx is added unhalved because sx luma samples are sx / 2 pairs of two bytes each, so sx =
        // 2 skips one pair.
        const uint8_t* pair = s.Row(1, y - c.dy / 2 + c.sy / 2) + 2 * (x - c.dx / 2) + c.sx;
        ASSERT_EQ(d.Row(1, y)[x], inside ? pair[0] : 0xEE) << x << "," << y;
        ASSERT_EQ(d.Row(2, y)[x], inside ? pair[1] : 0xEE) << x << "," << y;
      }
    }
  }
}

TEST(I420ToNv12, OddSizesKeepTheirSizeOverEvenPaddedMemory) {
  LImageBuffer source, destination;
  Allocate(source, kPixelI420, 3, 3);
  FillRandom(source, 4);
  LImageBuffer nv12;
  Allocate(nv12, kPixelNv12, 3, 3);
  ASSERT_TRUE(nv12.ConvertFrom(source));
  EXPECT_EQ(nv12.format, kPixelNv12);
  EXPECT_EQ(nv12.width, 3);
  EXPECT_EQ(nv12.height, 3);
  LImagePlanes s, d;
  ASSERT_TRUE(GetImagePlanes(s, source));
  ASSERT_TRUE(GetImagePlanes(d, nv12));
  ASSERT_GE(d.stride[0], 4u);
  // The memory holds 4 x 4 luma samples; the fourth row and column repeat the edge.
  ASSERT_GE(nv12.GetDataSize(), 4 * d.stride[0] + 2 * d.stride[1]);
  for (int y = 0; y < 4; ++y) {
    // Clamping the index to 2 expresses the repeated edge: the sample at (3, 3) must equal the
    // source sample at (2, 2).
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Row(0, y)[x], s.Row(0, y < 3 ? y : 2)[x < 3 ? x : 2]) << x << "," << y;
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(d.Row(1, y)[2 * x], s.Row(1, y)[x]);
      EXPECT_EQ(d.Row(1, y)[2 * x + 1], s.Row(2, y)[x]);
    }
  }
  // Back through the table: the same picture.
  ASSERT_TRUE(ConvertNv12ToI420Limited(destination, nv12));
  EXPECT_EQ(destination.width, 3);
  EXPECT_EQ(PictureBytes(destination), PictureBytes(source));
  EXPECT_FALSE(ConvertI420ToNv12(destination, nv12));  // only I420 limited sources
}
