// The record button's face: its gradient colours per state, the dark frame
// and the circle in the middle.
#include "ui/control/RecordButtonFace.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"

namespace {

// Colours are 0x00BBGGRR, so 0x0000CF is a red. Without hot the face is flat, even when red and
// down are both set. Hot alone gives a gradient, red or grey, and hot with down gives the same
// dark pair whether red is set or not.
TEST(RecordButtonFace, ColoursFollowRedHotAndDown) {
  struct Case {
    bool red, hot, down;
    uint32_t top, bottom;
  } cases[] = {
      {false, false, false, 0x646464, 0x646464}, {true, false, true, 0x0000CF, 0x0000CF},
      {false, true, false, 0x6E6E6E, 0x5C5C5C},  {true, true, false, 0x0000B9, 0x000080},
      {true, true, true, 0x404040, 0x4B4B4B},    {false, true, true, 0x404040, 0x4B4B4B},
  };
  for (const Case& c : cases) {
    const LRecordFaceColours colours = RecordFaceColours(c.red, c.hot, c.down);
    EXPECT_EQ(colours.top, c.top) << c.red << c.hot << c.down;
    EXPECT_EQ(colours.bottom, c.bottom) << c.red << c.hot << c.down;
  }
}

TEST(RecordButtonFace, AFramedFaceWithTheCircleCentred) {
  const int32_t w = 40, h = 30;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
  PlatformDc dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), w, h, int64_t{w} * 4);
  {
    // The inner block ends the context's life before the device context it is attached to is
    // deleted.
    LDrawContext context;
    context.Attach(dc, {0, 0, w, h});
    DrawRecordButtonFace(context, false, false, 12);
  }
  PlatformDeleteDc(dc);
  auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
  // Four corners and a point on the top and left edges, which all belong to the frame.
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {20, 0}, {0, 15}})
    EXPECT_EQ(at(x, y), 0x202020u) << x << "," << y;
  EXPECT_EQ(at(3, 3), 0x646464u) << "the face, away from the circle";
  EXPECT_EQ(at(36, 26), 0x646464u);
  EXPECT_NE(at(20, 15), 0x646464u) << "the circle covers the centre";
  // The centre is (20, 15) and the radius 6, so a point 8 above it shows the face again.
  EXPECT_EQ(at(20, 15 - 8), 0x646464u) << "and ends within its diameter of 12";
}

}  // namespace
