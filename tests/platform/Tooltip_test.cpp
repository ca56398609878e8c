/*
 * Checks the tooltip control against a virtual clock, so delays can be measured exactly and no
 * test really waits. The fixture owns a window at a fixed place; a test creates a tip, registers
 * rectangles of the owner as tools, and then sends mouse messages to the owner, which the tip
 * watches. Running the message loop lets the clock jump from timer to timer, which is what makes
 * tips appear and vanish. The owner's procedure collects the notices the tip sends, and tests
 * compare these with what is visible.
 */
#include "platform/controls/Tooltip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/Timer.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"

namespace {

std::vector<int32_t>* g_notices = nullptr;

int64_t OwnerProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Recording takes nothing away: the notice still goes on to the default procedure.
  if (message == WM_NOTIFY && g_notices) g_notices->push_back(reinterpret_cast<const LNotifyHeader*>(lparam)->code);
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

// The mask keeps a negative x out of the upper half, and y is widened before the shift. Pack(20,
// 20) gives 0x140014.
int64_t Pack(int32_t x, int32_t y) { return (int64_t{y} << 16) | (x & 0xFFFF); }

// The owner at (100, 100), 300 x 200, with a rectangle tool at (10, 10)-(60, 40)
// and one at (80, 10)-(140, 40), both watched through subclassing.
class TooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before any timer is set, so that all of them run on the virtual clock.
    PlatformStartVirtualTime();
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"TooltipTestOwner";
    wc.proc = &OwnerProc;
    wc.background = 0xF0F0F0;
    PlatformRegisterClass(wc);
    g_notices = &notices;
    owner = PlatformCreateWindow(0, u"TooltipTestOwner", u"Owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, 0, 0,
                                 nullptr);
    // A far timer keeps every wait below finite.
    PlatformSetTimer(PlatformTargetOfWindow(owner), 99, 600000, nullptr);
  }
  void TearDown() override {
    // The tip goes before its owner. The check covers a test that made no tip or has already lost
    // it.
    if (PlatformIsWindow(tip)) PlatformDestroyWindow(tip);
    PlatformDestroyWindow(owner);
    g_notices = nullptr;
    // Last, once the windows and the timers they hold are gone.
    PlatformStopVirtualTime();
  }
  // Remembers the new window in tip, which all the helpers below act on, so it must be called
  // before any of them.
  PlatformWindow MakeTip(uint32_t style) {
    tip = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | style, 0, 0, 0, 0, owner, 0,
                               nullptr);
    return tip;
  }
  // An ASSERT inside a helper leaves only the helper, not the test, and requires it to return
  // void.
  void AddTool(uint64_t id, LRect rect, const char16_t* text, uint32_t flags = TTF_SUBCLASS) {
    LToolInfo info;
    info.flags = flags;
    info.window = owner;
    info.id = id;
    info.rect = rect;
    info.text = text;
    ASSERT_EQ(PlatformSendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info)), 1);
  }
  // Runs the thread's loop until the condition holds; the virtual clock
  // jumps to each next timer.
  bool RunUntil(const std::function<bool()>& done) {
    // The cap of 50 messages ends a run whose condition never comes true. The condition is tested
    // once more after the loop, since the last message may have met it.
    for (int i = 0; i < 50 && !done(); ++i) {
      LPlatformMessage m;
      if (!PlatformGetMessage(&m)) return false;
      PlatformDispatchMessage(m);
    }
    return done();
  }
  bool Shown() const { return PlatformIsWindowVisible(tip); }
  std::u16string CurrentText() {
    char16_t buffer[128] = {};
    LToolInfo info;
    info.textBuffer = buffer;
    info.textBufferSize = 128;
    // The message fails when no tool is current, and the marker text makes that comparable like
    // any other result.
    if (!PlatformSendMessage(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<int64_t>(&info))) return u"(none)";
    return buffer;
  }
  void Move(int32_t x, int32_t y) {
    // The cursor is set in screen coordinates, with the owner's corner at (100, 100), while the
    // message carries the owner's own. Both must name the same spot, as the tip is placed by the
    // one and finds its tool by the other.
    PlatformSetCursorPos(100 + x, 100 + y);
    PlatformSendMessage(owner, WM_MOUSEMOVE, 0, Pack(x, y));
  }

  std::vector<int32_t> notices;
  PlatformWindow owner = 0;
  PlatformWindow tip = 0;
};

TEST_F(TooltipTest, RestingOnAToolShowsItsTipAfterTheInitialDelayUntilAutopop) {
  MakeTip(TTS_ALWAYSTIP | TTS_NOPREFIX);
  AddTool(1, {10, 10, 60, 40}, u"Undo (Ctrl+Z)");
  EXPECT_EQ(PlatformSendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  Move(20, 20);
  EXPECT_FALSE(Shown());
  uint64_t start = PlatformVirtualNow();
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  // Can be compared exactly because the virtual clock jumps right to the timer that shows the tip.
  EXPECT_EQ(PlatformVirtualNow() - start, kTooltipInitialMs);
  EXPECT_EQ(CurrentText(), u"Undo (Ctrl+Z)");
  EXPECT_EQ(notices, std::vector<int32_t>{TTN_SHOW});
  LRect r;
  PlatformGetWindowRect(tip, &r);
  // The pointer's screen x: 100 for the owner plus 20 within it.
  EXPECT_EQ(r.left, 120);
  EXPECT_GT(r.top, 120) << "below the pointer";
  // Moving within the tool keeps it; the autopop delay hides it.
  Move(30, 25);
  // No time has passed since the tip appeared, as the clock moves only while the loop waits. So
  // this start serves for the moment of showing and for the move alike.
  start = PlatformVirtualNow();
  ASSERT_TRUE(RunUntil([&] { return !Shown(); }));
  EXPECT_EQ(PlatformVirtualNow() - start, 10 * kTooltipInitialMs);
  EXPECT_EQ(notices, (std::vector<int32_t>{TTN_SHOW, TTN_POP}));
  EXPECT_EQ(CurrentText(), u"(none)");
}

TEST_F(TooltipTest, LeavingClickingAndMovingBetweenTools) {
  MakeTip(TTS_ALWAYSTIP);
  AddTool(1, {10, 10, 60, 40}, u"Cut");
  AddTool(2, {80, 10, 140, 40}, u"Copy");
  Move(20, 20);
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  // To the next tool while one shows: the short reshow delay.
  Move(90, 20);
  // The old tip goes at once; the new one needs the loop to run for its delay.
  EXPECT_FALSE(Shown());
  uint64_t start = PlatformVirtualNow();
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  EXPECT_EQ(PlatformVirtualNow() - start, kTooltipInitialMs / 5);
  EXPECT_EQ(CurrentText(), u"Copy");
  // A click hides it at once; so does leaving every tool.
  PlatformSendMessage(owner, WM_LBUTTONDOWN, 0, Pack(90, 20));
  EXPECT_FALSE(Shown());
  // Entering tool 1 starts a delay, and the next move leaves all tools before it is over. The
  // queue is drained, the clock advanced and the queue drained again, so a timer still running
  // would have its chance to show the tip.
  Move(20, 20);
  Move(200, 150);
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  PlatformAdvanceVirtualTime(2000);
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  EXPECT_FALSE(Shown()) << "the pending tip was dropped when the pointer left";
  // Deactivated tips never show.
  PlatformSendMessage(tip, TTM_ACTIVATE, 0, 0);
  Move(20, 20);
  PlatformAdvanceVirtualTime(2000);
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  EXPECT_FALSE(Shown());
}

TEST_F(TooltipTest, TrackingBalloonWrapsAtItsWidthShowsItsTitleAndClosesOnItsButton) {
  MakeTip(TTS_BALLOON | TTS_CLOSE | TTS_NOPREFIX);
  AddTool(7, {}, u"The file could not be opened because another program holds it; close that program and try again.",
          TTF_TRACK | TTF_ABSOLUTE);
  PlatformSendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 300);
  PlatformSendMessage(tip, TTM_SETTITLEW, TTI_WARNING, reinterpret_cast<int64_t>(u"File in use"));
  PlatformSendMessage(tip, TTM_TRACKPOSITION, 0, Pack(150, 160));
  LToolInfo info;
  // Window and id together name the tool; the rest of the structure is not needed to activate it.
  info.window = owner;
  info.id = 7;
  PlatformSendMessage(tip, TTM_TRACKACTIVATE, 1, reinterpret_cast<int64_t>(&info));
  ASSERT_TRUE(Shown());
  LRect r;
  PlatformGetWindowRect(tip, &r);
  EXPECT_EQ(r.top, 160) << "the stem ends at the point";
  // The wrap width limits the text, not the window, so the bound allows 20 pixels more for what
  // surrounds it.
  EXPECT_LE(r.Width(), 300 + 14 + 6);
  EXPECT_GT(r.Height(), 70) << "the text wraps onto several lines";
  if (const char* dir = std::getenv("RODUVIDO_SHOTS")) {
    // Pending paint messages have to be handled before the picture is taken.
    LPlatformMessage paint;
    while (PlatformPeekMessage(&paint, 0, 0, 0, true)) PlatformDispatchMessage(paint);
    PlatformSaveWindowScreenshot(tip, (std::string(dir) + "/balloon.png").c_str());
  }
  // Tracking tips ignore the pointer and the autopop delay.
  PlatformAdvanceVirtualTime(20000);
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  EXPECT_TRUE(Shown());
  // The text may change while it shows; the tip resizes.
  PlatformSendMessage(tip, TTM_SETTITLEW, TTI_NONE, 0);
  info.text = u"Short";
  PlatformSendMessage(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<int64_t>(&info));
  LRect smaller;
  PlatformGetWindowRect(tip, &smaller);
  // The title is gone and the text fits one line, so the tip must shrink, while its top stays at
  // the tracked point.
  EXPECT_LT(smaller.Height(), r.Height());
  EXPECT_EQ(smaller.top, 160);
  // The close button sits in the top-right corner.
  PlatformSendMessage(tip, WM_LBUTTONDOWN, 0, Pack(smaller.Width() - 12, 14 + 12));
  // The press alone closes the tip; no release is sent.
  EXPECT_FALSE(Shown());
  // One show and one pop in all: changing title and text while the tip was up sent neither again.
  EXPECT_EQ(notices, (std::vector<int32_t>{TTN_SHOW, TTN_POP}));
}

TEST_F(TooltipTest, DeletingTheShownToolHidesTheTip) {
  MakeTip(TTS_ALWAYSTIP);
  AddTool(1, {10, 10, 60, 40}, u"Cut");
  Move(20, 20);
  ASSERT_TRUE(RunUntil([&] { return Shown(); }));
  LToolInfo info;
  info.window = owner;
  info.id = 1;
  PlatformSendMessage(tip, TTM_DELTOOLW, 0, reinterpret_cast<int64_t>(&info));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(PlatformSendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  // The owner no longer feeds a tip it left.
  Move(20, 20);
  // Lets any delay that the move might have started run out, so a tip still fed by the owner would
  // show in the pump below.
  PlatformAdvanceVirtualTime(2000);
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  EXPECT_FALSE(Shown());
}

}  // namespace
