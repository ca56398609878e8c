// The clipped rectangle copy within and across packed formats.
#include "image/RectCopy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

// Zeroing the pixels lets a test tell untouched bytes from copied ones. A failed ASSERT leaves
// only this helper, not the test that called it.
void Make(LImageBuffer& b, int32_t format, int32_t w, int32_t h) {
  LImageFormat f;
  f.Set(format, w, h);
  b.Allocate(f);
  ASSERT_TRUE(b.IsValid());
  std::memset(b.GetBits(), 0, b.GetDataSize());
}

TEST(RectCopy, SkipsColumnsLeftOfTheDestination) {
  LImageBuffer s, d;
  Make(s, kPixelBgra32, 20, 1);
  Make(d, kPixelBgra32, 20, 1);
  // Blue holds the column number plus one, so a copied pixel names the column it came from and
  // zero means untouched.
  for (int x = 0; x < 20; ++x) s.GetBits()[x * 4] = uint8_t(x + 1);
  // With the destination at -10, source column 10 (value 11) lands in column 0 and column 19
  // (value 20) in column 9. Column 10 gets nothing.
  EXPECT_EQ(CopyImageRect(s, d, -10, 0, 0, 0, 20, 1), 0);
  EXPECT_EQ(d.GetBits()[0], 11) << "the first ten source columns are skipped";
  EXPECT_EQ(d.GetBits()[9 * 4], 20);
  EXPECT_EQ(d.GetBits()[10 * 4], 0);
  EXPECT_EQ(CopyImageRect(s, d, 100, 0, 0, 0, 20, 1), 0) << "nothing overlaps: done";
}

TEST(RectCopy, FormatPairs) {
  struct Case {
    int32_t from, to, result;
  } cases[] = {
      {kPixelBgr24, kPixelBgra32, 0},
      {kPixelOpaque32, kPixelBgra32, 2},
      {kPixelYuy2, kPixelBgra32, 2},
      {kPixelBgra32, kPixelI420, 2},
  };
  for (const Case& c : cases) {
    LImageBuffer s, d;
    Make(s, c.from, 4, 4);
    Make(d, c.to, 4, 4);
    if (c.from == kPixelBgr24) std::memset(s.GetBits(), 200, s.GetDataSize());
    EXPECT_EQ(CopyImageRect(s, d, 1, 1, 0, 0, 2, 2), c.result) << c.from << " -> " << c.to;
    if (c.result == 0) {
      // Row 1, pixel 1 of the four-byte format is the first one copied. Its alpha must be filled
      // with 255, as BGR24 has none, while pixel 0 stays zero.
      const uint8_t* p = d.GetBits() + d.stride0 + 4;
      EXPECT_EQ(p[0], 200);
      EXPECT_EQ(p[3], 255);
      EXPECT_EQ(d.GetBits()[0], 0);
    }
  }
  LImageBuffer empty, d;
  Make(d, kPixelBgra32, 2, 2);
  // A source without pixels is an error, unlike a rectangle that misses the destination, which
  // gives 0.
  EXPECT_EQ(CopyImageRect(empty, d, 0, 0, 0, 0, 2, 2), 2);
}

}  // namespace
