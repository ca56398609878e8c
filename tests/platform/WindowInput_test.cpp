/*
 * Checks how keys are named and mapped, and how keyboard and mouse input finds its window. The
 * name tests call the mapping functions directly and need no window. The others create windows
 * through a recorder, which notes the messages listed in its only member, and then queue input by
 * sending or posting it. Delivery waits until Pump or a dispatch loop runs, so the checks on
 * messages follow that step. Focus, capture and key state outlive a single call, so a test has to
 * undo what it leaves held.
 */
#include "platform/WindowInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/WindowRecorder.h"

namespace {

// The key is described the way a keyboard message's lparam describes it: scan code from bit 16 up,
// extended flag in bit 24. VK_PRIOR has scan code 0x49, so with the flag the value is 0x01490000.
// The returned length leaves out the terminator and bounds the string; a length of 0 gives an
// empty one.
std::u16string KeyName(uint32_t vk, bool extended) {
  char16_t buffer[32];
  int64_t lparam = (static_cast<int64_t>(PlatformMapVirtualKey(vk, MAPVK_VK_TO_VSC)) << 16) |
                   (extended ? (int64_t{1} << 24) : 0);
  int32_t n = PlatformGetKeyNameText(lparam, buffer, 32);
  return std::u16string(buffer, static_cast<size_t>(n));
}

TEST(KeyNames, EnglishNamesOfKeys) {
  struct LCase {
    uint32_t vk;
    bool extended;
    const char16_t* name;
  };
  // VK_PRIOR is listed twice because one scan code serves two keys: with the extended flag it is
  // Page Up, without it the 9 of the number pad.
  const LCase cases[] = {
      {VK_CONTROL, false, u"Ctrl"}, {VK_PRIOR, true, u"Page Up"}, {VK_F1 + 4, false, u"F5"},
      {VK_PAUSE, false, u"Pause"},  {0x41, false, u"A"},          {0x37, false, u"7"},
      {VK_SHIFT, false, u"Shift"},  {VK_MENU, false, u"Alt"},     {VK_DELETE, true, u"Delete"},
      {VK_RETURN, false, u"Enter"}, {VK_SPACE, false, u"Space"},  {VK_F24, false, u"F24"},
      {VK_PRIOR, false, u"Num 9"},  {0xBA, false, u";"},
  };
  for (const LCase& c : cases) EXPECT_EQ(KeyName(c.vk, c.extended), c.name) << c.vk;
  // Room for three characters means two and the terminator, so "Page Up" becomes "Pa" and the
  // result counts what was stored, not the full name.
  char16_t small[3];
  int64_t page = (int64_t{0x49} << 16) | (int64_t{1} << 24);
  EXPECT_EQ(PlatformGetKeyNameText(page, small, 3), 2) << "cut to the buffer";
  EXPECT_EQ(std::u16string(small), u"Pa");
  int64_t rightCtrl = (int64_t{0x1D} << 16) | (int64_t{1} << 24);
  EXPECT_EQ(PlatformGetKeyNameText(rightCtrl, small, 0), 0);
  char16_t name[32];
  // Bit 25 of the lparam asks for left and right keys not to be told apart, so the extended 0x1D,
  // the right Ctrl, is plainly "Ctrl".
  PlatformGetKeyNameText(rightCtrl | (int64_t{1} << 25), name, 32);
  EXPECT_EQ(std::u16string(name), u"Ctrl") << "no sides asked";
}

TEST(KeyNames, MapVirtualKeyRoundTripsLettersDigitsAndFunctionKeys) {
  std::vector<uint32_t> keys;
  for (uint32_t vk = 'A'; vk <= 'Z'; ++vk) keys.push_back(vk);
  for (uint32_t vk = '0'; vk <= '9'; ++vk) keys.push_back(vk);
  for (uint32_t vk = VK_F1; vk <= VK_F24; ++vk) keys.push_back(vk);
  // Going there and back catches two keys that share a scan code: the way back can name just one
  // of them.
  for (uint32_t vk : keys) {
    uint32_t scan = PlatformMapVirtualKey(vk, MAPVK_VK_TO_VSC);
    EXPECT_NE(scan, 0u) << vk;
    EXPECT_EQ(PlatformMapVirtualKey(scan, MAPVK_VSC_TO_VK), vk) << vk;
  }
  EXPECT_EQ(PlatformMapVirtualKey('Q', MAPVK_VK_TO_CHAR), static_cast<uint32_t>('Q'));
  EXPECT_EQ(PlatformMapVirtualKey('4', MAPVK_VK_TO_CHAR), static_cast<uint32_t>('4'));
  // 0 is the answer for a key with no scan code, which is why the loop above insists on a nonzero
  // one.
  EXPECT_EQ(PlatformMapVirtualKey(0xFF, MAPVK_VK_TO_VSC), 0u);
}

// Queues one press or release. The input's type stays at its default, which must mean the
// keyboard; the mouse tests set it themselves.
void Key(uint32_t vk, bool up) {
  LInput in;
  in.virtualKey = vk;
  in.flags = up ? KEYEVENTF_KEYUP : 0;
  PlatformSendInput(&in, 1);
}

TEST(WindowKeyboard, SentKeysReachTheFocusWithCharactersAndKeyState) {
  LWindowRecorder recorder;
  recorder.only = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SETFOCUS, WM_KILLFOCUS};
  PlatformWindow top = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  PlatformWindow edit = recorder.Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1);
  EXPECT_EQ(PlatformGetActiveWindow(), top);
  PlatformSetFocus(edit);
  EXPECT_EQ(PlatformGetFocus(), edit);
  // The toggle bit is the thread's, left as earlier tests in this process
  // found it: the checks are against where it started.
  const int shiftToggle = PlatformGetKeyState(VK_SHIFT) & 1;
  // Four groups follow: Shift+B, B alone, Ctrl+C and Alt+F. Each modifier is released before the
  // next group, or it would change the characters made there.
  Key(VK_SHIFT, false);
  Key('B', false);
  Key('B', true);
  Key(VK_SHIFT, true);
  Key('B', false);
  Key('B', true);
  Key(VK_CONTROL, false);
  Key('C', false);
  Key('C', true);
  Key(VK_CONTROL, true);
  Key(VK_MENU, false);
  Key('F', false);
  Key('F', true);
  Key(VK_MENU, true);
  // The whole value is compared, not just the toggle bit, so this also demands that Shift does not
  // yet read as down.
  EXPECT_EQ(PlatformGetKeyState(VK_SHIFT), shiftToggle) << "nothing taken from the queue yet";
  LWindowRecorder::Pump();
  std::u16string typed;
  std::vector<uint64_t> sysChars;
  for (const LRecordedMessage& m : recorder.messages) {
    if (m.message == WM_CHAR) typed += static_cast<char16_t>(m.wparam);
    if (m.message == WM_SYSCHAR) sysChars.push_back(m.wparam);
  }
  // Shift+B gives B, the bare key b, and Ctrl+C the control character 0x43 - 0x40 = 3. Alt+F adds
  // nothing here because its character arrives as WM_SYSCHAR.
  EXPECT_EQ(typed, std::u16string(u"Bb\x03"));
  EXPECT_EQ(sysChars, (std::vector<uint64_t>{u'f'}));
  EXPECT_EQ(recorder.Count(edit, WM_SYSKEYDOWN), 2) << "Alt and Alt+F";
  EXPECT_EQ(PlatformGetKeyState(VK_SHIFT) & 0x8000, 0);
  // A press flips the toggle bit and a release leaves it alone, so one full stroke turns 0 into 1
  // or 1 into 0.
  EXPECT_EQ(PlatformGetKeyState(VK_SHIFT) & 1, shiftToggle ^ 1) << "toggled once";
  Key(VK_SHIFT, false);
  LWindowRecorder::Pump();
  EXPECT_NE(PlatformGetKeyState(VK_SHIFT) & 0x8000, 0);
  // The sent code was the plain VK_SHIFT, which counts as the left one.
  EXPECT_NE(PlatformGetAsyncKeyState(VK_LSHIFT) & 0x8000, 0);
  // Released again so that later tests in this process do not start with Shift held.
  Key(VK_SHIFT, true);
  LWindowRecorder::Pump();
  PlatformDestroyWindow(top);
  EXPECT_EQ(PlatformGetFocus(), 0u);
}

TEST(WindowInputState, CaptureWorksOnHiddenWindowsAndReleasingTellsTheWindow) {
  LWindowRecorder recorder;
  recorder.only = {WM_CAPTURECHANGED, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSELEAVE};
  PlatformWindow top = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  PlatformWindow hidden = recorder.Create(WS_CHILD, 0, 0, 10, 10, top, 1);
  // The result is the previous holder of the capture, here none.
  EXPECT_EQ(PlatformSetCapture(hidden), 0u);
  EXPECT_EQ(PlatformGetCapture(), hidden);
  LInput press;
  press.type = INPUT_MOUSE;
  press.dx = 500;
  press.dy = 500;
  press.flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  ASSERT_EQ(PlatformSendInput(&press, 1), 1u);
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(hidden, WM_LBUTTONDOWN), 1) << "the capture takes the mouse wherever it is";
  // The position is packed with x in the low 16 bits and y above; the signed casts keep
  // coordinates left of or above the window negative.
  LPoint at{static_cast<int16_t>(recorder.messages.back().lparam & 0xFFFF),
            static_cast<int16_t>(recorder.messages.back().lparam >> 16)};
  EXPECT_EQ(at.x, 500);
  PlatformReleaseCapture();
  // Counted without pumping first: the window is told during the release itself.
  EXPECT_EQ(recorder.Count(hidden, WM_CAPTURECHANGED), 1);
  EXPECT_EQ(PlatformGetCapture(), 0u);
  // Tracking the pointer's leaving.
  LInput move;
  move.type = INPUT_MOUSE;
  move.dx = 50;
  move.dy = 50;
  // Letting the button go at 50, 50 ends the press above and puts the pointer inside top, which
  // spans 0 to 100.
  move.flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  PlatformSendInput(&move, 1);
  PlatformTrackMouseLeave(top);
  move.dx = 900;
  move.flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  PlatformSendInput(&move, 1);
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(top, WM_MOUSELEAVE), 1);
  PlatformDestroyWindow(top);
}

// An owner disabled around a nested loop (a modal dialog's) gets no input
// until the loop ends; its dialog does.
TEST(WindowInputState, AnOwnerDisabledAroundANestedLoopGetsNoInputUntilItEnds) {
  LWindowRecorder recorder;
  recorder.only = {WM_KEYDOWN, WM_LBUTTONDOWN, WM_USER};
  PlatformWindow owner = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  PlatformWindow ownerChild = recorder.Create(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, owner, 1);
  PlatformEnableWindow(owner, false);
  PlatformWindow dialog = recorder.Create(WS_POPUP | WS_VISIBLE, 500, 500, 100, 100, owner);
  // Input aimed at the owner and its child while the loop runs.
  PlatformPostWindowMessage(owner, WM_KEYDOWN, 'A', 0);
  PlatformPostWindowMessage(ownerChild, WM_LBUTTONDOWN, 0, 0);
  PlatformPostWindowMessage(dialog, WM_KEYDOWN, 'B', 0);
  PlatformPostWindowMessage(dialog, WM_USER, 0, 0);  // ends the nested loop
  LWindowMessage m;
  // WM_USER was posted last, so by the time it ends the loop the three input messages before it
  // have been dealt with.
  while (PlatformGetWindowMessage(&m)) {
    PlatformDispatchWindowMessage(m);
    if (m.message == WM_USER) break;
  }
  EXPECT_EQ(recorder.Count(owner, WM_KEYDOWN), 0);
  EXPECT_EQ(recorder.Count(ownerChild, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(recorder.Count(dialog, WM_KEYDOWN), 1);
  PlatformEnableWindow(owner, true);
  PlatformDestroyWindow(dialog);
  // The count below must be 1, not 2: the 'A' posted while the owner was disabled was dropped, not
  // kept for later.
  PlatformPostWindowMessage(owner, WM_KEYDOWN, 'C', 0);
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(owner, WM_KEYDOWN), 1);
  EXPECT_EQ(PlatformSetFocus(owner), 0u);
  PlatformEnableWindow(owner, false);
  EXPECT_EQ(PlatformGetFocus(), 0u) << "a disabled window loses the focus";
  PlatformDestroyWindow(owner);
}

}  // namespace

namespace {

TEST(WindowInputState, WheelAndContextMenusGoUpToTheParentUnlessTaken) {
  LWindowRecorder recorder;
  recorder.only = {WM_MOUSEWHEEL, WM_CONTEXTMENU, WM_RBUTTONUP};
  PlatformWindow top = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  PlatformWindow child = recorder.Create(WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, top, 1);
  LInput in[2];
  in[0].type = in[1].type = INPUT_MOUSE;
  // 20, 20 lies inside the child, which covers 10 to 40 both ways, so the child is asked first.
  in[0].dx = in[1].dx = 20;
  in[0].dy = in[1].dy = 20;
  in[0].flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_WHEEL;
  in[0].mouseData = -WHEEL_DELTA;
  in[1].flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTUP;
  ASSERT_EQ(PlatformSendInput(in, 2), 2u);
  LWindowRecorder::Pump();
  std::vector<std::pair<PlatformWindow, uint32_t>> seen;
  for (const LRecordedMessage& m : recorder.messages) seen.emplace_back(m.window, m.message);
  // The wheel and context menu messages climb to the parent, while the button release stays with
  // the child and gives rise to the context menu message.
  std::vector<std::pair<PlatformWindow, uint32_t>> expected = {
      {child, WM_MOUSEWHEEL}, {top, WM_MOUSEWHEEL},    {child, WM_RBUTTONUP},
      {child, WM_CONTEXTMENU}, {top, WM_CONTEXTMENU}};
  EXPECT_EQ(seen, expected);
  // The wheel distance is the signed high word of wparam; read unsigned, -120 would look like
  // 65416.
  EXPECT_EQ(static_cast<int16_t>(recorder.messages[0].wparam >> 16), -WHEEL_DELTA);
  PlatformDestroyWindow(top);
}

}  // namespace
