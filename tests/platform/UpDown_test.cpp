/*
 * Tests an up-down control paired with an edit field, its buddy, through messages, simulated
 * presses and virtual time. Each test calls Make with the styles it needs, which creates both
 * windows and joins them. Presses go to the up-down and arrow keys to the edit, and the result is
 * read from the edit's text or the control's position. The parent's window procedure records
 * proposed steps and scroll messages in `heard`, and can refuse a step.
 */
#include "platform/controls/UpDown.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/Timer.h"
#include "platform/WindowInput.h"

namespace {

struct LHeard {
  std::vector<int32_t> deltas;  // UDN_DELTAPOS deltas
  std::vector<uint16_t> scrolls;
  bool refuse = false;
};
// Set by SetUp and cleared by TearDown, so ParentProc writes only into a living fixture.
LHeard* g_heard = nullptr;

int64_t ParentProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (g_heard && message == WM_NOTIFY) {
    auto* n = reinterpret_cast<const LNotifyUpDown*>(lparam);
    // The code is checked before `delta` is read, because other notifications need not carry that
    // field.
    if (n->header.code == UDN_DELTAPOS) {
      g_heard->deltas.push_back(n->delta);
      // A 1 tells the control to drop the step and 0 lets it happen. The delta is recorded in both
      // cases.
      return g_heard->refuse ? 1 : 0;
    }
  }
  // The low word holds the scroll code. The message still goes on to default handling.
  if (g_heard && message == WM_VSCROLL) g_heard->scrolls.push_back(static_cast<uint16_t>(wparam & 0xFFFF));
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

// An edit (id 11) at (10, 10), 80 x 22, and its up-down (id 12) after it.
class UpDown : public ::testing::Test {
 protected:
  void SetUp() override {
    // Virtual time starts before any window exists and stops after the parent is gone, so the
    // control's timers live entirely inside it.
    PlatformStartVirtualTime();
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"UpDownTestParent";
    wc.proc = &ParentProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    g_heard = &heard;
    parent = PlatformCreateWindow(0, u"UpDownTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, 0, 0, nullptr);
  }
  void TearDown() override {
    PlatformDestroyWindow(parent);
    g_heard = nullptr;
    PlatformStopVirtualTime();
  }
  // Needed at the start of each test, since the styles differ. The up-down is created with no
  // size, and joining it to the buddy gives it its place and height. The range is 0 to 2000.
  void Make(uint32_t style) {
    edit = PlatformCreateWindow(0, kEditClassName, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 22, parent, 11,
                                nullptr);
    spin = PlatformCreateWindow(0, kUpDownClassName, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent, 12,
                                nullptr);
    PlatformSendMessage(spin, UDM_SETBUDDY, edit, 0);
    PlatformSendMessage(spin, UDM_SETRANGE32, 0, 2000);
  }
  std::u16string Text() {
    char16_t t[32] = {};
    PlatformGetWindowText(edit, t, 32);
    return t;
  }
  // Presses at x 5 with y in the high word. The control is 22 high, so y 2 is in its upper half
  // and y 20 in its lower half.
  void Press(int32_t y) { PlatformSendMessage(spin, WM_LBUTTONDOWN, 0, (int64_t{y} << 16) | 5); }
  void Release() { PlatformSendMessage(spin, WM_LBUTTONUP, 0, 0); }
  int64_t Pos() { return PlatformSendMessage(spin, UDM_GETPOS32, 0, 0); }

  LHeard heard;
  PlatformWindow parent = 0, edit = 0, spin = 0;
};

TEST_F(UpDown, TheBuddyShowsTheNumberAndMakesRoomOnTheRight) {
  Make(UDS_SETBUDDYINT | UDS_ALIGNRIGHT);
  LRect e, u;
  PlatformGetWindowRect(edit, &e);
  PlatformGetWindowRect(spin, &u);
  // The edit gives up the control's width, so together they still fill the original 80 pixels.
  EXPECT_EQ(e.Width(), 80 - kUpDownWidth);
  EXPECT_EQ(u.left, e.right);
  EXPECT_EQ(u.Height(), 22);
  PlatformSendMessage(spin, UDM_SETPOS32, 0, 999);
  EXPECT_EQ(Text(), u"999");
  Press(2);  // the upper half: toward the maximum
  Release();
  EXPECT_EQ(Text(), u"1,000");
  // One code for the step and one for the release. Setting the position by message adds none.
  EXPECT_EQ(heard.scrolls, (std::vector<uint16_t>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  // Typing in the buddy moves the position the next step starts from.
  PlatformSetWindowText(edit, u"1,500");
  // The typed separator is accepted when the text is read back as a number.
  EXPECT_EQ(Pos(), 1500);
  PlatformSetWindowText(edit, u"abc");
  bool error = false;
  // With text that is no number, the failure is reported through the bool that lparam points to.
  PlatformSendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<int64_t>(&error));
  EXPECT_TRUE(error);
}

TEST_F(UpDown, ANotifiedRefusalKeepsThePositionAndKeysStep) {
  Make(UDS_SETBUDDYINT | UDS_NOTHOUSANDS | UDS_ARROWKEYS | UDS_ALIGNRIGHT);
  PlatformSendMessage(spin, UDM_SETPOS32, 0, 1999);
  heard.refuse = true;
  Press(2);
  Release();
  EXPECT_EQ(Pos(), 1999) << "UDN_DELTAPOS answered 1";
  EXPECT_EQ(heard.deltas, std::vector<int32_t>{1});
  heard.refuse = false;
  // The key goes to the edit, not the up-down: UDS_ARROWKEYS lets the control act on its buddy's
  // arrow keys.
  PlatformSendMessage(edit, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Text(), u"2000") << "no thousands separator";
  PlatformSendMessage(edit, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Pos(), 2000) << "held at the maximum without UDS_WRAP";
  PlatformSendMessage(edit, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Pos(), 1999);
}

TEST_F(UpDown, HoldingRepeatsAndAccelerates) {
  Make(UDS_SETBUDDYINT | UDS_ALIGNRIGHT);
  // Each entry pairs seconds held with a step size: 1 from the start, 10 once a second has passed.
  const LUpDownAccel accel[] = {{0, 1}, {1, 10}};
  PlatformSendMessage(spin, UDM_SETACCEL, 2, reinterpret_cast<int64_t>(accel));
  Press(20);  // the lower half: toward the minimum
  // Moved in mid-hold, away from the minimum, so that the repeats have room to count down.
  PlatformSendMessage(spin, UDM_SETPOS32, 0, 1000);
  LPlatformMessage m;
  // The press steps at once (from 0, held at the minimum); then repeats at
  // 0.4 s and every 0.1 s: six of 1 before a second is held, then of 10.
  for (int i = 0; i < 9; ++i) {
    // Nine advances reach 400, 500 and so on up to 1200 ms. Messages are dispatched after each
    // one, so a repeat is handled at the time it falls due.
    PlatformAdvanceVirtualTime(i == 0 ? 400 : 100);
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  }
  Release();
  // Seven steps of 1 are the press and the repeats from 400 to 900 ms; the three of 10 fall at
  // 1000, 1100 and 1200 ms. The press happened before the move to 1000, so the final position is
  // 1000 - 6 - 30 = 964.
  EXPECT_EQ(heard.deltas, (std::vector<int32_t>{-1, -1, -1, -1, -1, -1, -1, -10, -10, -10}));
  EXPECT_EQ(Pos(), 1000 - 6 - 30);
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/updown.png").c_str());
}

}  // namespace
