/*
 * Checks how a spin speeds up while its arrow is held, and when an edit reports typed text to its
 * window as a command. Both depend on timers, so the fixture runs on virtual time and moves the
 * clock in small steps, dispatching messages after each one. The window records the resulting
 * commands, and the tests compare them with the time that has passed.
 */
#include "ui/control/SpinAndImeEdits.h"

#include <gtest/gtest.h>

#include <vector>

#include "ItemDialog.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/UpDown.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/Control.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kSpin = 90, kBuddy = 91, kEdit = 92;

class LTypingWindow : public LWindow {
 public:
  // The edit's own change notices are left out.
  void OnCommand(uint16_t id, uint32_t) override {
    // Both edits send commands of their own, which would hide how many times the report id
    // arrived.
    if (id != kEdit && id != kBuddy) commands.push_back(id);
  }
  std::vector<uint16_t> commands;
};

class SpinAndIme : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    static const LDialogTableItem items[] = {
        {kUpDownClassName, kSpin, u"", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, 0, 70, 10, 10, 14},
        {kEditClassName, kBuddy, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 10, 10, 60, 14},
        {kEditClassName, kEdit, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 10, 40, 100, 14}};
    dialog = item_dialog::MakeItemDialog(&window, items, 3, 200, 80);
    ASSERT_NE(dialog, 0u);
  }
  void TearDown() override {
    PlatformDestroyWindow(dialog);
    PlatformStopVirtualTime();
  }
  // Works in steps of 10 ms so that a timer that fires is dispatched before the clock moves on; a
  // single big jump would not show the order of repeated ticks. A time that is no multiple of 10
  // is rounded up.
  void Advance(uint64_t ms) {
    for (uint64_t done = 0; done < ms; done += 10) {
      PlatformAdvanceVirtualTime(10);
      LWindowMessage m;
      while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
    }
  }
  LTypingWindow window;
  PlatformWindow dialog = 0;
};

TEST_F(SpinAndIme, ASpinHeldOverFiveSecondsStepsAHundredTimes) {
  // The upper limit of 1000000 leaves room for the held arrow to keep stepping without reaching
  // the end of the range.
  InitSpinControl(&window, kSpin, 0, 1000000, 1);
  const PlatformWindow spin = PlatformGetDlgItem(dialog, kSpin);
  LUpDownAccel table[3];
  ASSERT_EQ(PlatformSendMessage(spin, UDM_GETACCEL, 3, reinterpret_cast<int64_t>(table)), 3);
  EXPECT_EQ(table[2].seconds, 5u);
  EXPECT_EQ(table[2].increment, 100u);
  LRect r;
  PlatformGetClientRect(spin, &r);
  PlatformSendMessage(spin, WM_LBUTTONDOWN, 1, (int64_t{2} << 16) | 2);  // the upper arrow
  // 5200 ms is past the 5 second mark, so the next 100 ms run at the last increment: a difference
  // of 100 is one step of 100.
  Advance(5200);
  const int64_t before = PlatformSendMessage(spin, UDM_GETPOS32, 0, 0);
  Advance(100);
  const int64_t after = PlatformSendMessage(spin, UDM_GETPOS32, 0, 0);
  PlatformSendMessage(spin, WM_LBUTTONUP, 0, (int64_t{2} << 16) | 2);
  EXPECT_EQ(after - before, 100);
}

TEST_F(SpinAndIme, KoreanSendsOnceAfterItSettlesLatinOncePerCharacter) {
  const PlatformWindow edit = PlatformGetDlgItem(dialog, kEdit);
  SetImeTextChangedCommand(edit, 4000);
  PlatformSendMessage(edit, WM_IME_COMPOSITION, 0x314E, 0);  // ㅎ
  Advance(1000);
  // This change comes at 1000 ms and restarts the 2 second wait. The report is then due at 3000
  // ms: nothing by 2990, one command by 3010. A wait counted from the first change would have
  // ended at 2000.
  PlatformSendMessage(edit, WM_IME_COMPOSITION, 0xD55C, 0);  // 한
  EXPECT_FALSE(ImeTextReported());
  Advance(1990);
  EXPECT_TRUE(window.commands.empty()) << "nothing while composing";
  Advance(20);
  EXPECT_EQ(window.commands, (std::vector<uint16_t>{4000})) << "one, 2 s after the last change";
  EXPECT_TRUE(ImeTextReported());
  Advance(5000);
  EXPECT_EQ(window.commands.size(), 1u) << "the timer is gone";
  window.commands.clear();
  // Plain characters skip the wait, so the three commands are there without any clock movement.
  for (char16_t c : {u'a', u'b', u'c'}) PlatformSendMessage(edit, WM_CHAR, c, 0);
  EXPECT_EQ(window.commands, (std::vector<uint16_t>{4000, 4000, 4000}));
  char16_t text[16] = {};
  PlatformSendMessage(edit, WM_GETTEXT, 16, reinterpret_cast<int64_t>(text));
  EXPECT_EQ(std::u16string(text), u"abc") << "the edit had its text before each command";
  // A Latin character during a composition stops the pending report.
  window.commands.clear();
  PlatformSendMessage(edit, WM_IME_COMPOSITION, 0xAC00, 0);
  PlatformSendMessage(edit, WM_IME_COMPOSITION, u'x', 0);
  // 3000 ms is longer than the 2 second wait, so a report still pending would have shown up by
  // now.
  Advance(3000);
  EXPECT_TRUE(window.commands.empty());
}

}  // namespace
