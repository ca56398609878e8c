// The zoom bar: the slider curve and its ends, degenerate lengths without
// NaN, the scroll bar and scrolling to the end, the repeat buttons, and the
// enable states.
#include "ui/control/ZoomBar.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/control/RulerView.h"

namespace {

// A zoom bar without a window: starting and stopping a timer is only recorded, and the tests call
// OnTimer themselves, so holding a button takes no real time.
class LTestZoomBar : public LZoomBar {
 public:
  using LZoomBar::LZoomBar;
  int64_t GetFitLength() const override { return fit; }
  // The interval is dropped, so these tests pin which timer starts but not how fast it runs.
  void StartTimer(uint64_t id, uint32_t ms) override { timers.push_back(id), (void)ms; }
  void KillTimer(uint64_t id) override { killed.push_back(id); }
  int64_t fit = 0;
  std::vector<uint64_t> timers, killed;
};

TEST(ZoomBarCurve, EndsAndDegenerateLengths) {
  // The whole length reads back as position 1, not 0, while position 0 is still accepted below and
  // also gives the whole length.
  EXPECT_EQ(ZoomSliderFromSpan(100000, 100000), 1);
  EXPECT_EQ(ZoomSliderFromSpan(9, 100000), kZoomSliderMax);
  EXPECT_EQ(ZoomSpanFromSlider(kZoomSliderMax, 100000), 9);
  EXPECT_EQ(ZoomSpanFromSlider(0, 100000), 100000);
  // Lengths up to 9 are no longer than the narrowest span, so the curve has no room between its
  // ends; 0 would even divide zero by zero. Each must give position 1.
  for (int64_t length : {0, 1, 5, 9}) EXPECT_EQ(ZoomSliderFromSpan(length, length), 1) << length;
  EXPECT_EQ(ZoomSliderFromSpan(200000, 100000), 1) << "a span beyond the length is clamped";
  EXPECT_EQ(ZoomSpanFromSlider(100, 0), 0);
  // The span is capped at the largest 32-bit value even though the length is a 64-bit number.
  EXPECT_EQ(ZoomSpanFromSlider(0, INT64_MAX / 2), INT32_MAX);
  for (int32_t p = 0; p <= kZoomSliderMax; p += 1001) {
    const int64_t span = ZoomSpanFromSlider(p, 3600000);
    // Spans are whole numbers, so going from position to span and back cannot be exact; 40
    // positions of drift are allowed.
    EXPECT_NEAR(ZoomSliderFromSpan(span, 3600000), p, 40) << p;
  }
}

TEST(ZoomBarScroll, PageAndFarRight) {
  // A quarter of the length in view, starting at a quarter: 0.25 * 65535 = 16383.75, cut to
  // position 16383.
  const LZoomScrollState s = ZoomScrollFromRange(250, 250, 1000);
  EXPECT_EQ(s.maximum, 0xFFFF);
  EXPECT_EQ(s.page, 16385);
  EXPECT_EQ(s.position, 16383);
  // With everything in view the page of 1 covers the whole range 0 to 0, which leaves a scroll bar
  // nothing to move.
  const LZoomScrollState whole = ZoomScrollFromRange(0, 1000, 1000);
  EXPECT_EQ(whole.maximum, 0);
  EXPECT_EQ(whole.page, 1);
  // Half of INT64_MAX times the scroll range does not fit in 64 bits, so a plain integer product
  // would wrap and could turn negative.
  const LZoomScrollState huge = ZoomScrollFromRange(INT64_MAX / 2, 10, INT64_MAX);
  EXPECT_GE(huge.position, 0) << "no overflow on damaged lengths";

  LPlainRulerView ruler;
  ruler.length = 1000;
  ruler.SetRange(100, 300);
  LTestZoomBar bar(&ruler, nullptr, nullptr);
  // The position is set first and the command then applies it. Scrolling keeps the span of 200, so
  // the far right is 1000 - 200 = 800, not a start at 1000.
  bar.SetScrollPosition(kZoomScrollMax);
  bar.OnCommand(kCmdZoomScroll);
  EXPECT_EQ(ruler.start, 800);
  EXPECT_EQ(ruler.end, 1000);
}

TEST(ZoomBarRepeat, ShortPressStepsOnceHeldPressStepsByTimer) {
  LPlainRulerView ruler;
  ruler.length = 100000;
  ruler.SetRange(0, 100000);
  LTestZoomBar bar(&ruler, nullptr, nullptr);
  bar.fit = 100000;
  bar.OnCommand(kCmdZoomInPressed);
  // The press by itself only starts the timer; the single step counted after the release shows
  // that it did not zoom yet.
  ASSERT_EQ(bar.timers, std::vector<uint64_t>{kZoomInTimer});
  bar.OnCommand(kCmdZoomInReleased);
  EXPECT_EQ(ruler.zoomSteps, 1u) << "one step from the release";
  EXPECT_EQ(bar.killed.back(), kZoomInTimer);

  // The count restarts, so the 2 expected below belongs to the held press alone. A release that
  // also stepped after the timer had would make it 3.
  ruler.zoomSteps = 0;
  bar.OnCommand(kCmdZoomInPressed);
  bar.OnTimer(kZoomInTimer);  // 75 ms
  bar.OnTimer(kZoomInTimer);  // 150 ms
  bar.OnCommand(kCmdZoomInReleased);  // 200 ms
  EXPECT_EQ(ruler.zoomSteps, 2u) << "two timer steps, none from the release";
}

TEST(ZoomBarSlider, ZoomsAboutTheMiddleWithoutACursorAndEnables) {
  LPlainRulerView ruler;
  ruler.length = 10000;
  ruler.SetRange(2000, 4000);
  // The cursor lies outside the view of 2000 to 4000, so the zoom centres on the view's middle,
  // (2000 + 4000) / 2 = 3000. The tolerance of 5 leaves room for rounding a span of 9 about that
  // point.
  ruler.cursor = 9000;
  LTestZoomBar bar(&ruler, nullptr, nullptr);
  bar.fit = 10000;
  bar.SetSliderPosition(kZoomSliderMax);
  bar.OnCommand(kCmdZoomSlider);
  EXPECT_EQ(ruler.end - ruler.start, 9);
  EXPECT_NEAR(double(ruler.start + ruler.end) / 2, 3000, 5);
  LZoomBarEnables e = bar.UpdateControls();
  EXPECT_TRUE(e.zoomOut);
  EXPECT_FALSE(e.zoomIn) << "the narrowest span";
  EXPECT_TRUE(e.entireRegion);
  bar.OnCommand(kCmdShowEntireRegion);
  EXPECT_EQ(ruler.start, 0);
  EXPECT_EQ(ruler.end, 10000);
  // Showing everything changes the range but leaves the cursor where it was.
  EXPECT_EQ(ruler.cursor, 9000);
  e = bar.UpdateControls();
  EXPECT_FALSE(e.entireRegion);
  EXPECT_FALSE(e.scroll);
  EXPECT_EQ(bar.slider, 1);
}

}  // namespace
