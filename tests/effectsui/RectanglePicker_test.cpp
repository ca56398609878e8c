/*
 * Checks the arithmetic of a picker that places a rectangle a third of the grid's size by dragging
 * or by numbers. Each test lays the rectangle out from its position, then calls the mouse and key
 * handlers directly and compares edges, guides and position. On the 150 x 90 grid the rectangle is
 * 50 x 30, so its left edge runs from 0 to 100 and its top from 0 to 60.
 */
#include "effectsui/RectanglePicker.h"

#include <gtest/gtest.h>

namespace {

struct LBox {
  int32_t left, top, right, bottom;
  bool operator==(const LBox&) const = default;
};

LBox BoxOf(const LRectanglePicker& p) { return {p.left, p.top, p.right, p.bottom}; }

// A 150 x 90 picker at x, y; no window: its handlers are driven directly.
struct Sized : LRectanglePicker {
  // The constructor sets size and position but not the edges, so a layout call has to follow
  // before they are compared or dragged.
  Sized(int32_t px, int32_t py, bool zoom = false) : LRectanglePicker(u"", true, zoom) {
    width = 150;
    height = 90;
    x = px;
    y = py;
  }
};

TEST(RectanglePicker, PercentagesPlaceTheRectangleOnTheGrid) {
  struct Case {
    int32_t x, y;
    // A percentage is a share of the free travel: x 37 gives left 37 * 100 / 100 = 37, and y 50
    // gives top 50 * 60 / 100 = 30.
    LBox box;
  } cases[] = {
      {50, 50, {50, 30, 100, 60}}, {100, 50, {100, 30, 150, 60}}, {0, 0, {0, 0, 50, 30}}, {37, 50, {37, 30, 87, 60}}};
  for (const Case& c : cases) {
    Sized picker(c.x, c.y);
    picker.LayoutFromPercent();
    EXPECT_EQ(BoxOf(picker), c.box) << c.x << "," << c.y;
  }
}

TEST(RectanglePicker, DragsSnapToThirdsWithinTwoPixelsUnlessShiftIsHeld) {
  Sized picker(50, 50);
  picker.LayoutFromPercent();
  picker.OnLButtonDown(60, 40);  // grabs 10, 10 into the rectangle
  ASSERT_TRUE(picker.dragging);
  picker.OnKeyDown(0);  // not SHIFT: ignored
  picker.OnMouseMove(62, 41);  // left 52, top 31: both within 2 of a third
  EXPECT_EQ(BoxOf(picker), (LBox{50, 30, 100, 60}));
  EXPECT_EQ(picker.guideX, 50);
  EXPECT_EQ(picker.guideY, 30);
  EXPECT_TRUE(picker.OnKeyDown(16));  // SHIFT: snapping off at once
  EXPECT_EQ(BoxOf(picker), (LBox{52, 31, 102, 61}));
  EXPECT_EQ(picker.guideX, -1);
  EXPECT_EQ(picker.x, 52);
  // Top 31 of 60 is 51.67 percent, cut to 51.
  EXPECT_EQ(picker.y, 51);
  // Releasing SHIFT snaps back without a mouse move, so the picker must still know the last
  // position.
  EXPECT_TRUE(picker.OnKeyUp(16));
  EXPECT_EQ(picker.left, 50);
  picker.OnMouseMove(63, 41);  // left 53: three pixels off, no snap; top 31 snaps
  EXPECT_EQ(picker.left, 53);
  EXPECT_EQ(picker.guideX, -1);
  EXPECT_EQ(picker.guideY, 30);
  picker.OnLButtonUp(63, 45);
  EXPECT_FALSE(picker.dragging);
}

TEST(RectanglePicker, DragsStayInsideTheGridAndMissesDoNotGrab) {
  Sized picker(50, 50);
  picker.LayoutFromPercent();
  picker.OnLButtonDown(10, 10);
  EXPECT_FALSE(picker.dragging) << "outside the rectangle";
  picker.OnLButtonDown(75, 45);
  // The grab was 25, 15 into the rectangle, so the mouse asks for 375, -215. The edges stop at 100
  // and 0, and the size stays.
  picker.OnMouseMove(400, -200);
  EXPECT_EQ(BoxOf(picker), (LBox{100, 0, 150, 30}));
  EXPECT_EQ(picker.x, 100);
  EXPECT_EQ(picker.y, 0);
}

TEST(RectanglePicker, ZoomValuesBecomePercentagesAndBack) {
  struct Case {
    int32_t x, y;  // slider values, y up positive
    LBox box;
    int32_t valueX, valueY;  // y down positive
  } cases[] = {{-100, 100, {0, 0, 50, 30}, -100, -100},
               {100, 0, {100, 30, 150, 60}, 100, 0},
               {0, 50, {50, 15, 100, 45}, 0, -50}};
  for (const Case& c : cases) {
    Sized picker(c.x, c.y, true);
    picker.LayoutFromValues();
    EXPECT_EQ(BoxOf(picker), c.box) << c.x << "," << c.y;
    EXPECT_EQ(picker.ValueX(), c.valueX);
    EXPECT_EQ(picker.ValueY(), c.valueY);
  }
}

}  // namespace
