// The shared curve tables over rows and the gradient colour ramp.
#include <gtest/gtest.h>

#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/kernels/CurveTables.h"
#include "image/kernels/GradientTable.h"

namespace {

// Lets a test switch cancellation on between calls by setting stop, with no thread or timer
// involved.
class StopSink : public LSilentProgressSink {
 public:
  bool stop = false;
  bool IsCancelled() override { return stop; }
};

// Gives the image fresh BGRA storage with one colour in each pixel, so any later difference comes
// from the kernel under test.
void Fill(LImageBuffer& image, int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  image.Allocate(LImageFormat(kPixelBgra32, w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Rows are found through stride0, not w * 4, because a row may be padded; the widening to 64
      // bits happens before the multiplication.
      uint8_t* q = image.GetBits() + uint64_t(y) * image.stride0 + 4 * x;
      q[0] = b, q[1] = g, q[2] = r, q[3] = a;
    }
}

TEST(CurveTablesTest, ChannelThenMasterOnTheGivenRows) {
  uint8_t invert[256], half[256];
  for (int i = 0; i < 256; ++i) invert[i] = uint8_t(255 - i), half[i] = uint8_t(i / 2);
  // The lambda's table is static so that the pointer it returns is still valid when
  // IsIdentityTable reads it.
  EXPECT_TRUE(IsIdentityTable([] {
    static uint8_t t[256];
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    return t;
  }()));
  EXPECT_FALSE(IsIdentityTable(half));
  LImageBuffer image;
  Fill(image, 3, 4, 10, 20, 30, 77);
  LCurveTableSet set;
  set.red = invert;
  set.master = half;
  StopSink sink;
  // The arguments are first row and row count: 1 and 2 touch rows 1 and 2 of the four.
  ASSERT_EQ(ApplyCurveTables(1, 2, image, set, sink), 0);
  const uint8_t* row0 = image.GetBits();
  const uint8_t* row1 = row0 + image.stride0;
  EXPECT_EQ(row0[2], 30);  // rows outside the band stay
  // The channel table runs first: 30 becomes 225, then the master halves it to 112. The other
  // order would give 255 - 15 = 240.
  EXPECT_EQ(row1[2], (255 - 30) / 2);
  // Green and blue have no table of their own, so just the master acts: 20 becomes 10, and 10
  // becomes 5.
  EXPECT_EQ(row1[1], 10);
  EXPECT_EQ(row1[0], 5);
  EXPECT_EQ(row1[3], 77);
  EXPECT_EQ(ApplyCurveTables(3, 2, image, set, sink), 2);  // past the last row
  // A cancelled run returns 1, distinct from 0 for done and 2 for refused arguments.
  sink.stop = true;
  EXPECT_EQ(ApplyCurveTables(0, 4, image, set, sink), 1);
  LImageBuffer none;
  EXPECT_FALSE(ApplyCurvesGpu(set, none, image));
}

TEST(GradientTableTest, RampFromSortedStops) {
  LGradientTable table;
  table.Build({});
  EXPECT_EQ(table.entries[100], 0u);
  EXPECT_FALSE(table.image.IsValid());

  // Given out of order and outside 0..1: sorted and clamped.
  table.Build({{0xFFFFFFFFu, 3.0f}, {0xFF000000u, -1.0f}});
  EXPECT_EQ(table.entries[0], 0xFF000000u);
  EXPECT_EQ(table.entries[128], 0xFF808080u);  // 128 / 256 of the way: 127.5 rounds up
  // Entry i sits at i / 256 of the way, so the last one stops short of white: 255 * 255 / 256 is
  // about 254, or 0xFE.
  EXPECT_EQ(table.entries[255], 0xFFFEFEFEu);
  ASSERT_TRUE(table.image.IsValid());
  EXPECT_EQ(table.image.width, 256);
  EXPECT_EQ(table.image.GetBits()[128 * 4], 0x80);

  table.Build({{0xFF00FF00u, 0.5f}});  // one stop: its colour everywhere
  EXPECT_EQ(table.entries[0], 0xFF00FF00u);
  EXPECT_EQ(table.entries[255], 0xFF00FF00u);

  LImageBuffer image;
  Fill(image, 2, 2, 0, 0, 255, 9);
  StopSink sink;
  table.Build({{0xFF000000u, 0.0f}, {0xFFFFFFFFu, 1.0f}});
  ASSERT_EQ(table.Apply(sink, image), 0);
  EXPECT_EQ(image.GetBits()[0], 75);
  // The ramp's alpha replaces the pixel's own, so the 9 from Fill is gone.
  EXPECT_EQ(image.GetBits()[3], 255);
  LImageBuffer bgr;
  bgr.Allocate(LImageFormat(kPixelBgr24, 2, 2));
  EXPECT_EQ(table.Apply(sink, bgr), 2);
}

}  // namespace
