// The level meter: repaints only what changed, the clip latch and its
// tooltip, label steps by dialog units, the peak hold and its fall.
#include "ui/control/LevelMeter.h"

#include <gtest/gtest.h>

#include "frame/ImageBuffer.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "frame/PixelFormat.h"
#include "ui/draw/DrawContext.h"

namespace {

// Tests the level meter control by calling its handlers directly and reading back its repaint
// area, peak marks, tip text and pixels. The subclass fixes the size and the scale, so most tests
// need no window. Of the width, the last 12 pixels are the clip box and the rest is the bar, so a
// 212 wide meter has a 200 pixel bar. Where tips or timers need a window, a test makes a plain one
// and lends its handle to the meter.
class LTestMeter : public LDarkLevelMeter {
 public:
  LTestMeter(int32_t w, int32_t h) {
    width = w;
    height = h;
  }
  double PixelsPerDluX() const override { return 1.5; }
};

TEST(LevelMeter, RepaintsOnlyWhatChanged) {
  LTestMeter meter(212, 20);
  // A block starts with the channel count, followed by one level per channel in dB.
  const int8_t two[] = {2, -20, -30};
  meter.SetLevels(two);
  EXPECT_EQ(meter.lastInvalidated.right, 212) << "a new channel count repaints everything";
  const uint64_t after = meter.invalidations;
  meter.SetLevels(two);
  EXPECT_EQ(meter.invalidations, after) << "the same block repaints nothing";
  const int8_t louder[] = {2, -10, -30};
  meter.SetLevels(louder);
  EXPECT_EQ(meter.invalidations, after + 1);
  // Only the first channel changed, from -20 to -10, yet the strip starts at -30, the lowest level
  // in the block. The right edge is exclusive, so one pixel is added to cover the column at -10.
  EXPECT_EQ(meter.lastInvalidated.left, meter.PositionOf(-30, 200));
  EXPECT_EQ(meter.lastInvalidated.right, meter.PositionOf(-10, 200) + 1);
  const int8_t three[] = {3, -10, -30, -5};
  meter.SetLevels(three);
  EXPECT_EQ(meter.lastInvalidated.left, 0);
  EXPECT_EQ(meter.lastInvalidated.right, 212);
}

TEST(LevelMeter, ClipWarningLatchesAndClears) {
  LTestMeter meter(212, 20);
  const int8_t loud[] = {1, 1}, quiet[] = {1, -20};
  meter.SetLevels(loud);
  // A level above 0 does not set the latch in its own call. The next call sets it, even though
  // that block is quiet.
  EXPECT_FALSE(meter.clipLatched) << "the latch follows the next call";
  meter.SetLevels(quiet);
  EXPECT_TRUE(meter.clipLatched);
  // With a 200 pixel bar, x 205 falls in the clip box and x 20 on the bars, and each has its own
  // text.
  EXPECT_EQ(meter.TipTextAt(205, 5), kMeterClipWarning);
  meter.OnLButtonDown(10, 5);
  EXPECT_FALSE(meter.clipLatched);
  EXPECT_EQ(meter.TipTextAt(20, 5), u"Peak level: -127dB");
  EXPECT_EQ(meter.TipTextAt(205, 5), kMeterLevelGood);
  EXPECT_EQ(meter.TipTextAt(20, 40), u"") << "below the bars";
  // -127 is still printed as a number; -128 is shown as dashes.
  EXPECT_EQ(MeterPeakText(-128), u"Peak level: --dB");
}

TEST(LevelMeter, LabelStepsByDialogUnits) {
  struct Case {
    int32_t length, step;
  };
  for (const Case c : {Case{100, 12}, Case{300, 3}, Case{200, 6}}) {
    LTestMeter meter(c.length + 12, 20);
    meter.RebuildLayout();
    EXPECT_EQ(meter.labelStep, c.step) << c.length;
    // The last position is the last pixel inside the bar, so a 100 pixel bar ends at 99.
    EXPECT_EQ(meter.positions.back(), c.length - 1);
  }
  LTestMeter meter(112, 20);
  meter.RebuildLayout();
  std::vector<int> labels;
  // The loop stops before the minimum, so the lower end of the scale is not in the list.
  for (int db = meter.maximumDb; db > meter.minimumDb; db -= meter.labelStep) labels.push_back(db);
  EXPECT_EQ(labels, (std::vector<int>{0, -12, -24, -36}));
  // Red is in the lowest byte and green in the next, so this is red 7, green 103 and blue 0.
  EXPECT_EQ(meter.ColumnColour(0), 7u | (103u << 8)) << "the ramp starts dark green";
}

TEST(LevelMeter, PeakHoldsThenFallsFaster) {
  LTestMeter meter(112, 20);
  // The mark is set directly in pixels from the left, so neither a level nor a paint is needed to
  // start the fall.
  meter.peakHold[0] = 60;
  meter.holdTicks[0] = 0;
  int ticks = 0;
  std::vector<int32_t> seen;
  while (meter.DecayTick()) {
    ++ticks;
    seen.push_back(meter.peakHold[0]);
    // The limit ends the test if a mark never reaches the bottom and DecayTick keeps returning
    // true.
    ASSERT_LT(ticks, 100);
  }
  // 8 ticks (400 ms) of hold, then 59, 57, 54, 50, ... by 1, 2, 3, 4 px.
  EXPECT_EQ(seen[7], 60);
  EXPECT_EQ(seen[8], 59);
  EXPECT_EQ(seen[9], 57);
  EXPECT_EQ(seen[10], 54);
  EXPECT_EQ(seen[11], 50);
  // Ten falls take 1 + 2 + ... + 10 = 55 pixels and leave 5. The eleventh would take 11, but the
  // mark stops at 0 instead of going negative.
  EXPECT_EQ(meter.peakHold[0], 0);
  EXPECT_EQ(meter.lastInvalidated.right, 112) << "one full repaint when the last mark fell";
}

TEST(LevelMeter, PaintsBarsAndBox) {
  LTestMeter meter(212, 24);
  LImageBuffer surface;
  surface.Allocate(LImageFormat(kPixelBgra32, 212, 24));
  LImageDrawContext context(surface);
  if (!context.Bound()) GTEST_SKIP() << "no drawing binding";
  const int8_t levels[] = {2, -6, -24};
  meter.SetLevels(levels);
  meter.Paint(context);
  EXPECT_TRUE(meter.timerRunning) << "raised peaks start the decay";
  // Marks are pixel positions, so the channel at -6 dB has a larger value than the one at -24.
  EXPECT_GT(meter.peakHold[0], meter.peakHold[1]);
  // This points at row 10, column 205, inside the clip box. Pixels are four bytes in blue, green,
  // red, alpha order, so index 1 is green. Painting again writes to the same memory, so the
  // pointer can be read a second time.
  const uint8_t* box = surface.GetBits() + surface.stride0 * 10 + 4 * 205;
  EXPECT_EQ(box[1], 124) << "green clip box";
  meter.enabled = false;
  meter.Paint(context);
  EXPECT_EQ(box[1], 92) << "grey when disabled";
}

TEST(LevelMeter, HoverShowsItsOwnTipWindowThatLeavingAndResetTakeAway) {
  LWindowClass windowClass;
  windowClass.name = u"MeterTipTestWindow";
  // The window uses the default procedure and passes nothing on to the meter, so the hover and
  // leave handlers are called by hand.
  windowClass.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(windowClass);
  const PlatformWindow window =
      PlatformCreateWindow(0, u"MeterTipTestWindow", u"", WS_POPUP | WS_VISIBLE, 100, 100, 212, 20, 0, 0, nullptr);
  ASSERT_NE(window, 0u);
  LTestMeter meter(212, 20);
  meter.hwnd = window;
  // An empty string stands for no tip, so a missing tip shows up as a text mismatch.
  auto shown = [&] {
    char16_t text[64] = {};
    return GetTrackingToolTipText(meter.tooltip, text, 64) ? std::u16string(text) : std::u16string();
  };
  meter.OnMouseHover(20, 5);
  ASSERT_NE(meter.tooltip.tip, 0u);
  EXPECT_EQ(shown(), u"Peak level: -127dB");
  meter.OnMouseHover(20, 40);
  EXPECT_EQ(meter.tooltip.tip, 0u) << "no text below the bars, no tip";
  meter.OnMouseHover(205, 5);
  EXPECT_EQ(shown(), kMeterLevelGood);
  meter.ResetAndInvalidate();
  EXPECT_NE(meter.tooltip.tip, 0u) << "the repainting reset keeps the tip";
  meter.OnMouseLeave();
  EXPECT_EQ(meter.tooltip.tip, 0u);
  meter.OnMouseHover(20, 5);
  // The handle is copied first because Reset clears the meter's own field; the copy proves that
  // the tip window itself was destroyed.
  const PlatformWindow tip = meter.tooltip.tip;
  meter.Reset();
  EXPECT_EQ(meter.tooltip.tip, 0u);
  EXPECT_FALSE(PlatformIsWindow(tip));
  // The meter lives until the end of the test, longer than the window, so it must let go of the
  // handle before the window is destroyed.
  meter.hwnd = 0;
  PlatformDestroyWindow(window);
}

// The decay timer runs on the meter's own window: WM_TIMER must reach it.
TEST(LevelMeter, DecayTimerIsSetOnTheMetersWindow) {
  LWindowClass windowClass;
  windowClass.name = u"MeterTimerTestWindow";
  windowClass.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(windowClass);
  const PlatformWindow window =
      PlatformCreateWindow(0, u"MeterTimerTestWindow", u"", WS_POPUP, 0, 0, 112, 20, 0, 0, nullptr);
  ASSERT_NE(window, 0u);
  LTestMeter meter(112, 20);
  meter.hwnd = window;
  meter.StartDecayTimer();
  // Killing a timer succeeds only if this window has one with that id, so the call serves as the
  // check. It also removes the timer, which is why it is started again before StopDecayTimer is
  // tested.
  EXPECT_TRUE(PlatformKillWindowTimer(window, kMeterDecayTimer)) << "the timer belongs to the window";
  meter.StartDecayTimer();
  meter.StopDecayTimer();
  EXPECT_FALSE(PlatformKillWindowTimer(window, kMeterDecayTimer)) << "stopping kills the window's timer";
  meter.hwnd = 0;
  PlatformDestroyWindow(window);
}

}  // namespace
