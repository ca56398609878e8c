/*
 * Exercises what can be attached to a dialog window: timer hooks, clients for private
 * notifications, and the sizing rules of a resizable dialog. Time is virtual, so a timer fires
 * only when a test advances the clock and then pumps the queue. Settings come from a map installed
 * as the global settings functions, which the sizing test removes again at its end.
 */
#include "ui/window/WindowHooks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/system/SettingsAccess.h"
#include "base/threads/OneShotTimer.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowFrame.h"
#include "ui/window/SizableDialog.h"
#include "ui/window/WindowBase.h"

namespace {

void Pump() {
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
}

// Builds an empty 200 x 100 dialog in memory and passes the window object as the creation
// parameter of WindowDialogProc. That is how the object gets its hwnd, which the callers check
// right afterwards.
template <typename Window>
void Open(Window* window, PlatformWindow owner = 0, uint32_t style = WS_POPUP | WS_VISIBLE | WS_CAPTION) {
  LDialogTable table{0, style, 0, 0, 0, 200, 100, u"Hooks", 0, nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                    reinterpret_cast<int64_t>(window));
}

class TimerLog : public LTimer {
 public:
  void OnTimer(uint64_t timerId) override { fired.push_back(timerId); }
  std::vector<uint64_t> fired;
};

class WindowHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    Open(&window);
    ASSERT_NE(window.hwnd, 0u);
  }
  void TearDown() override {
    PlatformDestroyWindow(window.hwnd);
    PlatformStopVirtualTime();
  }
  // The clock must move before the queue is drained, since a timer that has come due is delivered
  // as a message. After(99) followed by After(1) reaches exactly 100 ms.
  void After(uint64_t ms) {
    PlatformAdvanceVirtualTime(ms);
    Pump();
  }
  LWindow window;
};

TEST_F(WindowHooks, ATimerSetThroughTheWindowFiresOnceAndOnlyTheFirstHookHearsIt) {
  TimerLog first, second;
  ASSERT_TRUE(AddWindowTimerHook(&first, &window));
  ASSERT_TRUE(AddWindowTimerHook(&second, &window));
  // The timer is set through the second hook but belongs to the shared window, so its id 5 arrives
  // at the hook added first.
  ASSERT_TRUE(second.Set(5, 100));
  After(99);
  EXPECT_TRUE(first.fired.empty());
  After(1);
  EXPECT_EQ(first.fired, std::vector<uint64_t>{5}) << "the first hook takes every timer of the window";
  EXPECT_TRUE(second.fired.empty());
  After(500);
  EXPECT_EQ(first.fired.size(), 1u) << "one-shot";

  RemoveWindowTimerHook(&first, &window);
  EXPECT_EQ(first.window, 0u);
  EXPECT_FALSE(first.Set(1, 10)) << "no window any more";
  // With the first hook gone, the second is at the front and now hears its own timer.
  ASSERT_TRUE(second.Set(6, 50));
  After(50);
  EXPECT_EQ(second.fired, std::vector<uint64_t>{6});
  RemoveWindowTimerHook(&first, &window);  // no node left: only the window is cleared
  RemoveWindowTimerHook(nullptr, &window);
  // Set directly on the window and not through a hook, so the test has to kill it itself below.
  ASSERT_TRUE(PlatformSetWindowTimer(window.hwnd, 7, 20));
  After(20);
  EXPECT_EQ(second.fired.size(), 1u) << "the remaining node was removed";
  PlatformKillWindowTimer(window.hwnd, 7);
}

TEST_F(WindowHooks, AStartedTimerFiresOnceOnItsOwnWindowWhichGoesWithIt) {
  auto* timer = new TimerLog;
  ASSERT_TRUE(timer->Start(3, 40));
  After(40);
  After(200);
  EXPECT_EQ(timer->fired, std::vector<uint64_t>{3});
  ASSERT_TRUE(timer->Start(4, 40));
  // Timer 4 is still pending here. Advancing past its 40 ms would call into freed memory if the
  // deletion left it running.
  delete timer;  // its hidden window goes, so the pending timer never calls it
  After(100);
}

class NoticeLog : public LWindowMessageClient {
 public:
  void OnWindowMessage(uint32_t code, uint64_t wparam, int64_t lparam) override {
    heard.push_back({code, wparam, lparam});
  }
  struct LNotice {
    uint32_t code;
    uint64_t wparam;
    int64_t lparam;
    // Lets the expectations compare whole notices, and vectors of them, in one step.
    bool operator==(const LNotice&) const = default;
  };
  std::vector<LNotice> heard;
};

TEST_F(WindowHooks, PrivateNotificationsReachTheirClientAndPostOnceToTheParent) {
  NoticeLog client;
  ASSERT_TRUE(AddWindowMessageHook(&client, &window, 3));
  // The client hears the code without the base: kPrivateNotifyBase + 3 arrives as 3, with both
  // parameters unchanged.
  PlatformSendMessage(window.hwnd, kPrivateNotifyBase + 3, 11, 22);
  PlatformSendMessage(window.hwnd, kPrivateNotifyBase + 4, 11, 22);  // another code is not its
  EXPECT_EQ(client.heard, (std::vector<NoticeLog::LNotice>{{3, 11, 22}}));

  LWindow child;
  // WS_CHILD makes the fixture's window the parent, whose client for code 3 then receives the
  // post.
  Open(&child, window.hwnd, WS_CHILD | WS_VISIBLE);
  ASSERT_NE(child.hwnd, 0u);
  ASSERT_TRUE(PostToParentOnce(&child, 3, 77));
  EXPECT_EQ(client.heard.size(), 1u) << "posted, not sent";
  Pump();
  EXPECT_EQ(client.heard.back(), (NoticeLog::LNotice{3, 77, 0}));
  EXPECT_FALSE(PostToParentOnce(&window, 3, 1)) << "a top-level window has no parent";
  PlatformDestroyWindow(child.hwnd);
}

// The settings store as a map of "section/name" to numbers.
std::map<std::u16string, int32_t>& Store() {
  static std::map<std::u16string, int32_t> store;
  return store;
}
std::u16string Key(const char16_t* section, const char16_t* name) { return std::u16string(section) + u"/" + name; }
// Only numbers are really kept. Strings are reported as missing with an empty result, booleans
// give their fallback, and written strings are dropped.
const LSettingsFunctions kStore{
    [](const char16_t*, const char16_t*, const char16_t* fallback, char16_t* out) {
      out[0] = 0;
      (void)fallback;
      return false;
    },
    [](const char16_t* section, const char16_t* name, int32_t fallback) {
      auto it = Store().find(Key(section, name));
      return it == Store().end() ? fallback : it->second;
    },
    [](const char16_t*, const char16_t*, bool fallback) { return fallback; },
    [](const char16_t*, const char16_t*, const char16_t*) { return 0; },
    [](const char16_t* section, const char16_t* name, int32_t value) {
      Store()[Key(section, name)] = value;
      return 0;
    },
};

class SizeLog : public LSizableDialog {
 public:
  void OnSize(int32_t width, int32_t height) override { sizes.push_back({width, height}); }
  std::vector<std::pair<int32_t, int32_t>> sizes;
};

TEST_F(WindowHooks, ASizableDialogKeepsItsMinimumAndSkipsSizingWhenMinimised) {
  Store().clear();
  SetSettingsFunctions(&kStore);
  Store()[u"Sized/Width"] = 300;
  Store()[u"Sized/Height"] = 500;
  SizeLog dialog;
  Open(&dialog, window.hwnd, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
  ASSERT_NE(dialog.hwnd, 0u);
  // The default size is 450 x 350 and the minimum 400 x 200. Both sizes are stored, so the
  // defaults play no part: 300 is raised to 400 and 500 stays.
  dialog.InitSizing(&dialog, u"Sized", 450, 350, 400, 200);
  EXPECT_EQ(Store()[u"Sized/Width"], 400) << "raised to the minimum before the placement is restored";
  EXPECT_EQ(Store()[u"Sized/Height"], 500) << "above the minimum: kept";
  LRect r;
  PlatformGetWindowRect(dialog.hwnd, &r);
  EXPECT_EQ(r.Width(), 400);
  int32_t w = 0, h = 0;
  dialog.GetMinSize(&w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);

  LPlatformMinMaxInfo info;
  // A largest width of 300 contradicts the minimum of 400 and must give way; 3000 does not and is
  // kept.
  info.maxTrackSize = {300, 3000};
  PlatformSendMessage(dialog.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<int64_t>(&info));
  EXPECT_EQ(info.minTrackSize.x, 400);
  EXPECT_EQ(info.minTrackSize.y, 200);
  EXPECT_EQ(info.maxTrackSize.x, 400) << "the largest size is never below the smallest";
  EXPECT_EQ(info.maxTrackSize.y, 3000);

  dialog.sizes.clear();
  PlatformSendMessage(dialog.hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_TRUE(dialog.sizes.empty());
  // WM_SIZE carries the height in the upper 16 bits and the width in the lower, while OnSize takes
  // the width first.
  PlatformSendMessage(dialog.hwnd, WM_SIZE, 0, (int64_t{220} << 16) | 410);
  EXPECT_EQ(dialog.sizes, (std::vector<std::pair<int32_t, int32_t>>{{410, 220}}));

  dialog.AddSizeGrip();
  ASSERT_NE(dialog.sizeGrip, 0u);
  EXPECT_EQ(PlatformGetWindowLong(dialog.sizeGrip, GWL_STYLE) & SBS_SIZEGRIP, SBS_SIZEGRIP);

  // Puts the owner in the state it has under a modal dialog, so that Close has something to undo.
  PlatformEnableWindow(window.hwnd, false);
  dialog.Close();
  EXPECT_TRUE(dialog.closed);
  EXPECT_TRUE(PlatformIsWindowEnabled(window.hwnd)) << "the owner takes input again";
  // The functions are global, so they are taken out before other tests read settings.
  SetSettingsFunctions(nullptr);
}

}  // namespace
