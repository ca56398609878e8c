/*
 * Feeds mouse positions straight into splitter bars and checks when a press is taken, where a drag
 * may end, how the bar follows a resize and what appears on screen. A press near the bar captures
 * the mouse, moves follow it, and the release sets the position and frees the capture. The mouse
 * handlers take y before x, so a vertical bar reads its position from the last argument.
 */
#include "ui/window/Splitter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"

namespace {

class Splitters : public ::testing::Test {
 protected:
  void SetUp() override {
    LWindowClass c;
    c.name = u"SplitterOwner";
    c.proc = &PlatformDefWindowProc;
    c.background = 0x00808080;
    PlatformRegisterClass(c);
    window = PlatformCreateWindow(0, u"SplitterOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, nullptr);
  }
  void TearDown() override {
    // Frees a capture left by a test that stopped in the middle of a drag, before the window goes
    // away.
    PlatformReleaseCapture();
    PlatformDestroyWindow(window);
  }
  // Drags a horizontal bar (coordinates y) from one place to another.
  void Drag(LSplitter* s, int32_t from, int32_t to) {
    // The starting point must lie within four pixels of the bar's current position, or the press
    // is refused.
    ASSERT_TRUE(s->OnButtonDown(window, from, 10));
    s->OnMouseMove(window, to, 10);
    ASSERT_TRUE(s->OnButtonUp(window, to, 10));
  }
  PlatformWindow window = 0;
};

TEST_F(Splitters, APressWithinFourPixelsIsTakenAndFiveIsNot) {
  LSplitter bar(kVerticalSplitter);
  bar.position = 100;
  // 105 is five pixels from the bar at 100, while 96 below is four away and therefore taken.
  EXPECT_FALSE(bar.OnButtonDown(window, 10, 105));
  EXPECT_FALSE(bar.dragging);
  EXPECT_TRUE(bar.OnButtonDown(window, 10, 96));
  EXPECT_TRUE(bar.dragging);
  EXPECT_EQ(PlatformGetCapture(), window);
  EXPECT_TRUE(bar.OnButtonUp(window, 10, 96));
  EXPECT_EQ(PlatformGetCapture(), 0u);
  EXPECT_EQ(bar.position, 96);
  EXPECT_EQ(bar.ratio, 0) << "no extent, no ratio";
}

TEST_F(Splitters, TheBarStaysWithinTheLimitsAndKeepsItsFraction) {
  LSplitter bar;
  bar.position = 500;
  EXPECT_EQ(bar.SetExtent(1000), 500);
  Drag(&bar, 500, 50);
  // In an extent of 1000 the bar is held between 100 and 900, so 50 becomes 100 and 950 becomes
  // 900.
  EXPECT_EQ(bar.position, 100);
  Drag(&bar, 100, 950);
  EXPECT_EQ(bar.position, 900);
  Drag(&bar, 900, 300);
  // 300 of 1000 is a fraction of 0.3, which gives 600 in an extent of 2000.
  EXPECT_EQ(bar.SetExtent(2000), 600);
  EXPECT_EQ(bar.SetExtent(0), 0);
  EXPECT_EQ(bar.position, 0);

  LSplitter free;
  free.position = 20;
  Drag(&free, 20, 3);
  EXPECT_EQ(free.position, 3) << "before the first layout the bar follows without limits";
}

TEST_F(Splitters, ARangeLimitsWhereTheBarReactsAndTheCursorComesBackOnce) {
  LSplitter bar;
  bar.position = 100;
  // The bar reacts from 50 up to 150 along its length, so the press at 10 misses although it is
  // level with the bar.
  bar.rangeStart = 50;
  bar.rangeLength = 100;
  EXPECT_FALSE(bar.OnButtonDown(window, 100, 10)) << "outside the range";
  EXPECT_FALSE(bar.dragging);
  // Any value that differs from the splitter cursor works here; it shows that the earlier cursor
  // is restored.
  PlatformSetCursor(7);
  EXPECT_TRUE(bar.OnMouseMove(window, 101, 60));
  EXPECT_EQ(PlatformGetCursor(), kSplitterCursorNs);
  EXPECT_TRUE(bar.OnMouseMove(window, 200, 60)) << "gives the cursor back";
  EXPECT_EQ(PlatformGetCursor(), 7u);
  EXPECT_FALSE(bar.OnMouseMove(window, 210, 60)) << "only once";
}

TEST_F(Splitters, FeedbackDrawnTwiceLeavesTheWindowAsItWas) {
  // Pending painting is finished first, so it cannot change the pixels between the captures.
  PlatformUpdateWindow(window);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(window, &w, &h));
  std::vector<uint8_t> before(static_cast<size_t>(w) * h * 4), once(before.size()), after(before.size());
  ASSERT_TRUE(PlatformCaptureWindow(window, before.data(), w, h));
  LSplitter bar(kVerticalSplitter);
  bar.dragLength = 300;
  bar.DrawFeedback(window, 120);
  PlatformCaptureWindow(window, once.data(), w, h);
  // The second call must use the same position, 120, because the line is removed by drawing it
  // again.
  bar.DrawFeedback(window, 120);
  PlatformCaptureWindow(window, after.data(), w, h);
  EXPECT_NE(once, before) << "the line shows";
  EXPECT_EQ(after, before);
}

}  // namespace
