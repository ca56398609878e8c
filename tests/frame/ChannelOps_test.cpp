// Quarter-turn kernel names, rotate-and-crop by format, channel merges and
// masks, and the opaque black array.
#include "frame/ChannelOps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "frame/QuarterTurn.h"
#include "frame/QuarterTurnKernels.h"
#include "tests/frame/ImageTestSupport.h"

namespace {

TEST(TurnRows, ClockwiseAndCounterClockwise) {
  const uint8_t src[6] = {'a', 'b', 'c', 'd', 'e', 'f'};  // 2 columns, 3 rows
  uint8_t out[6] = {};
  // The walk starts at the bottom-left pixel 'e' and goes up a source row for each output pixel:
  // e, c, a. The next output row starts one pixel to the right: f, d, b.
  TurnRowsClockwise(2, 3, out, 2, 3, src + 4, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "ecafdb");
  // The other direction starts at the top-right 'b' and goes down, b, d, f, and then moves one
  // pixel to the left for a, c, e.
  TurnRowsCounterClockwise(2, 3, out, 2, 3, src + 1, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "bdface");
}

// Tiled and untiled walks give the same bytes for 7 and 12 columns and
// every pixel size.
TEST(TurnRows, TilesChangeNothing) {
  for (int32_t bpp = 1; bpp <= 4; ++bpp)
    for (int32_t columns : {7, 12, 13}) {
      const int32_t rows = 9;  // source: rows wide, columns high
      const int32_t sourceStride = rows * bpp;
      std::vector<uint8_t> source(size_t(sourceStride) * columns);
      // Neighbouring bytes differ in this pattern, so a pixel taken from the wrong place shows in
      // the comparison.
      for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7 + 3);
      std::vector<uint8_t> got(size_t(rows) * columns * bpp), want(got.size());
      const uint8_t* start = source.data() + size_t(columns - 1) * sourceStride;
      TurnRowsClockwise(sourceStride, columns * bpp, got.data(), rows, columns, start, bpp);
      // The reference is a plain walk: output pixel (i, j) is the source pixel i to the right of
      // the start and j rows above it.
      for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
          std::memcpy(&want[(size_t(i) * columns + j) * bpp], start + i * bpp - ptrdiff_t(sourceStride) * j, bpp);
      EXPECT_EQ(got, want) << bpp << " " << columns;
    }
}

TEST(RotateCropFrom, TurnsByFormatAndRefusesMismatches) {
  LImageBuffer source;
  source.Allocate(MakeFormat(kPixelBgr24, 3, 2));
  // The byte values encode their place, 10 for each row plus the offset in it, so the bottom-left
  // pixel starts with 10 and the top-left with 0.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; ++x) source.GetBits()[y * source.stride0 + x] = uint8_t(10 * y + x);
  LRotateCrop turn;
  turn.angle = 90;
  // The rectangle is given in the turned picture, 2 wide and 3 high, while the source is 3 wide
  // and 2 high.
  turn.right = 2;
  turn.bottom = 3;
  LImageBuffer turned;
  // Only the format is set here; the turn itself has to supply the memory, which the validity
  // check confirms.
  turned.SetFormat(MakeFormat(kPixelBgr24, 2, 3));
  turned.RotateCropFrom(source, turn);
  ASSERT_TRUE(turned.IsValid());
  // Clockwise: the top-left pixel is the source's bottom-left one.
  EXPECT_EQ(turned.GetBits()[0], 10);
  EXPECT_EQ(turned.GetBits()[3], 0);

  LImageBuffer wrong;
  wrong.Allocate(MakeFormat(kPixelBgra32, 2, 3));
  // Cleared first, so the 0 read afterwards shows that nothing was written; a turn that went ahead
  // would have put 10 there.
  wrong.Clear();
  wrong.RotateCropFrom(source, turn);
  EXPECT_EQ(wrong.GetBits()[0], 0);

  LImageBuffer rgb555, out555;
  rgb555.Allocate(MakeFormat(kPixelRgb565, 2, 2));
  out555.SetFormat(MakeFormat(kPixelRgb555, 2, 2));
  // The source is really RGB565, which the RGB555 turn answers with code 2.
  EXPECT_EQ(RotateCropRgb555(turn, out555, rgb555), 2);
}

TEST(ChannelOps, MasksAndMerges) {
  LImageBuffer source, out;
  source.Allocate(MakeFormat(kPixelBgra32, 2, 1));
  const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(source.GetBits(), px, 8);
  out.Allocate(source.Format());
  struct Case {
    int32_t mask;
    uint8_t want[4];
  } cases[] = {{4, {0, 0, 3, 255}}, {0, {0, 0, 0, 255}}, {3, {1, 2, 0, 255}}};
  for (const Case& c : cases) {
    out.CopyChannels(source, c.mask);
    EXPECT_EQ(0, std::memcmp(out.GetBits(), c.want, 4)) << c.mask;
  }
  LImageBuffer second;
  second.Allocate(source.Format());
  const uint8_t other[8] = {11, 12, 13, 14, 15, 16, 17, 18};
  std::memcpy(second.GetBits(), other, 8);
  out.MergeChannels(source, second);
  // The first two bytes of each pixel come from the second image, the last two, alpha included,
  // from the first.
  const uint8_t merged[8] = {11, 12, 3, 4, 15, 16, 7, 8};
  EXPECT_EQ(0, std::memcmp(out.GetBits(), merged, 8));

  // Three-byte pixels are refused rather than read as four.
  LImageBuffer bgr, bgrOut;
  bgr.Allocate(MakeFormat(kPixelBgr24, 2, 1));
  bgrOut.Allocate(bgr.Format());
  bgrOut.Clear();
  std::memset(bgr.GetBits(), 9, 6);
  // Mask 7 asks for all three colour bytes, so a copy that went ahead would leave 9 in the cleared
  // output.
  bgrOut.CopyChannels(bgr, 7);
  bgrOut.MergeChannels(bgr, bgr);
  EXPECT_EQ(bgrOut.GetBits()[0], 0);
}

TEST(ChannelOps, OpaqueBlackPixels) {
  uint32_t* p = AllocOpaqueBlackPixels(3);
  ASSERT_NE(p, nullptr);
  const uint8_t want[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  EXPECT_EQ(0, std::memcmp(p, want, 12));
  // The array belongs to the caller and is released with free, not delete.
  std::free(p);
  // 2^62 pixels of 4 bytes make 2^64, which wraps to 0 in 64 bits. The size has to be checked
  // before it is multiplied, or a tiny block would be returned for a huge count.
  EXPECT_EQ(AllocOpaqueBlackPixels(uint64_t{1} << 62), nullptr);
}

}  // namespace
