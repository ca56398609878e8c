/*
 * Runs dialogs through their message queue and checks focus, commands, layout, modal results and
 * painting. Tests describe a dialog as a table, usually SixControlTable, which Make compiles and
 * creates with RecordingProc as its procedure. The LDialogLog passed at creation arrives with
 * WM_INITDIALOG, is kept in currentLog and collects the command ids. Press only queues key input,
 * so Pump has to run before focus or log is checked. The fixture destroys the windows noted in
 * made, empties the queue and restores the key toggles, because those belong to the thread and
 * would reach later tests.
 */
#include "platform/Dialog.h"

#include <gtest/gtest.h>

#include "ScratchFolder.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"
#include "platform/testing/WindowRecorder.h"

namespace {

using namespace dialog_test;

// What the dialog procedure saw: the commands and whether it ends on them.
struct LDialogLog {
  // Control ids in order of arrival; tests clear it between steps.
  std::vector<int32_t> commands;
  // When false, OK and Cancel are logged but the dialog stays open, so one dialog can serve many
  // key presses.
  bool endOnOkCancel = false;
  // The answer to WM_INITDIALOG: nonzero lets the dialog choose the first focus itself.
  int64_t initAnswer = 1;
};
// Set when WM_INITDIALOG arrives. While it is null, a WM_COMMAND is left unhandled instead of
// being logged.
thread_local LDialogLog* currentLog = nullptr;

// Returns nonzero for a handled message and 0 to leave it to the default dialog processing.
int64_t RecordingProc(PlatformWindow dialog, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_INITDIALOG) {
    currentLog = reinterpret_cast<LDialogLog*>(lparam);
    return currentLog->initAnswer;
  }
  if (message == WM_COMMAND && currentLog) {
    // The low word is the control id; the high word carries the notification and is dropped.
    int32_t id = static_cast<int32_t>(wparam & 0xFFFF);
    currentLog->commands.push_back(id);
    if (currentLog->endOnOkCancel && (id == IDOK || id == IDCANCEL)) PlatformEndDialog(dialog, id);
    return 1;
  }
  if (message == WM_USER + 5) {
    // The return value of a dialog procedure only says whether it handled the message. The
    // sender's answer goes through this window long.
    PlatformSetWindowLong(dialog, DWLP_MSGRESULT, 77);
    return 1;
  }
  return 0;
}

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// Six controls: a label naming the edit, two radio buttons in a group,
// OK (the default) and Cancel; the order is the tab order.
const LDialogTableItem kSixItems[] = {
    {kLabel, 100, u"&Name:", kChild, 0, 7, 7, 40, 10},
    {kEdit, 101, u"", kChild | WS_TABSTOP, 0, 50, 7, 100, 12},
    {kRadio, 102, u"&Alpha", kChild | WS_GROUP | WS_TABSTOP, 0, 7, 25, 60, 10},
    {kRadio, 103, u"&Beta", kChild, 0, 7, 37, 60, 10},
    {kButton, IDOK, u"OK", kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 46, 55, 50, 14},
    {kButton, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 100, 55, 50, 14},
};

// The items live in a static array and the table merely points at it. itemCount has to match that
// array's length.
LDialogTable SixControlTable(uint32_t style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU) {
  LDialogTable t;
  t.id = 0;
  t.style = style;
  t.x = 10;
  t.y = 10;
  t.cx = 157;
  t.cy = 76;
  t.caption = u"Keys";
  t.items = kSixItems;
  t.itemCount = 6;
  return t;
}

// Handles what is queued and returns without waiting. The dialog gets the first look at a message,
// since Tab, Enter, Esc, arrows and mnemonics are handled there; what it declines is translated
// and dispatched as usual. A WM_QUIT is taken off the queue and ends the loop.
void Pump(PlatformWindow dialog) {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    if (m.message == WM_QUIT) break;
    if (!PlatformIsDialogMessage(dialog, m)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
  }
}

// Presses the keys in order and releases them in reverse, so a modifier is held around its key:
// {VK_SHIFT, VK_TAB} gives Shift down, Tab down, Tab up, Shift up.
void Press(std::vector<uint32_t> chord) {
  std::vector<LInput> inputs;
  for (uint32_t vk : chord) {
    LInput in;
    in.virtualKey = vk;
    inputs.push_back(in);
  }
  for (auto k = chord.rbegin(); k != chord.rend(); ++k) {
    LInput in;
    in.virtualKey = *k;
    in.flags = KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  PlatformSendInput(inputs.data(), static_cast<uint32_t>(inputs.size()));
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestControls();
    // The low bit of a key state is its toggle, which flips with each press, even for Shift, Ctrl
    // and Alt.
    for (uint32_t vk : kModifiers) toggled.push_back(PlatformGetKeyState(vk) & 1);
  }
  // The windows go first, so that messages left by their destruction are thrown away with the rest
  // of the queue.
  void TearDown() override {
    for (PlatformWindow w : made) PlatformDestroyWindow(w);
    LWindowMessage m;
    while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    }
    // The keys' toggle states go back to how the test found them, for the
    // tests after it on this thread.
    for (size_t i = 0; i < kModifiers.size(); ++i) {
      if ((PlatformGetKeyState(kModifiers[i]) & 1) == toggled[i]) continue;
      // One more press flips the toggle back; the loop after it discards the messages that press
      // produced.
      Press({kModifiers[i]});
      while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
      }
    }
    currentLog = nullptr;
  }
  const std::vector<uint32_t> kModifiers = {VK_SHIFT, VK_CONTROL, VK_MENU};
  std::vector<int> toggled;
  // Creates the dialog with log as the WM_INITDIALOG parameter and notes it for TearDown. Returns
  // 0 when creation fails, which some tests expect. The log must outlive the messages the test
  // sends.
  PlatformWindow Make(const LDialogTable& table, LDialogLog* log, PlatformWindow owner = 0) {
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    PlatformWindow d = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), owner, &RecordingProc,
                                                         reinterpret_cast<int64_t>(log));
    if (d) made.push_back(d);
    return d;
  }
  std::vector<PlatformWindow> made;
};

TEST_F(Dialogs, DialogUnitsComeFromTheDialogFont) {
  LSize units = PlatformGetDialogBaseUnits();
  EXPECT_EQ(units.cx, 6);
  EXPECT_EQ(units.cy, 13);
  LDialogLog log;
  PlatformWindow d = Make(SixControlTable(), &log);
  ASSERT_NE(d, 0u);
  // A base unit is four dialog units across and eight down, so this rectangle maps to exactly one:
  // 6 by 13 pixels.
  LRect r{0, 0, 4, 8};
  ASSERT_TRUE(PlatformMapDialogRect(d, &r));
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 13);
  // The client area and the items are where their dialog units say.
  LRect client;
  PlatformGetClientRect(d, &client);
  EXPECT_EQ(client.right, 157 * 6 / 4 + 1);  // 235.5 rounds up
  // Adding half the divisor rounds to nearest: 76 * 13 = 988, and 992 / 8 = 124 where plain
  // division gives 123.
  EXPECT_EQ(client.bottom, (76 * 13 + 4) / 8);
  PlatformWindow ok = PlatformGetDlgItem(d, IDOK);
  LRect at;
  PlatformGetWindowRect(ok, &at);
  // Window rectangles are in screen coordinates, so the client origin is subtracted to compare
  // with the template.
  LPoint origin{0, 0};
  PlatformClientToScreen(d, &origin);
  // OK's x of 46 units gives 46 * 6 / 4 = 69; its y of 55 gives 719 / 8 = 89.
  EXPECT_EQ(at.left - origin.x, 69);
  EXPECT_EQ(at.top - origin.y, (55 * 13 + 4) / 8);
  EXPECT_EQ(at.Width(), 75);
  EXPECT_EQ(at.Height(), (14 * 13 + 4) / 8);
  EXPECT_NE(PlatformSendMessage(ok, WM_GETFONT, 0, 0), 0) << "items get the dialog font";
  EXPECT_FALSE(PlatformMapDialogRect(ok, &r)) << "not a dialog";
}

TEST_F(Dialogs, KeysMoveTheFocusAndGiveCommandsAsTheControlsAllow) {
  LDialogLog log;
  PlatformWindow d = Make(SixControlTable(), &log);
  ASSERT_NE(d, 0u);
  auto id = [](PlatformWindow w) { return w ? PlatformGetDlgCtrlID(w) : -1; };
  // The label comes first but has no WS_TABSTOP, so the edit gets the focus.
  EXPECT_EQ(id(PlatformGetFocus()), 101) << "WM_INITDIALOG answering true focuses the first tab stop";
  struct LStep {
    std::vector<uint32_t> keys;
    int32_t focus;    // the control focused afterwards
    int32_t command;  // the command the dialog got, 0 for none
  };
  // The steps build on each other: each starts from the focus the last one left. WS_GROUP on Alpha
  // and on OK encloses the two radio buttons, which is why arrows stay between 102 and 103. Beta
  // has no WS_TABSTOP, so Tab can leave it but Shift+Tab from OK lands on Alpha.
  const LStep steps[] = {
      {{VK_TAB}, 102, 0},
      {{VK_DOWN}, 103, 103},  // radio buttons are clicked as the focus reaches them
      {{VK_DOWN}, 102, 102},  // the group wraps
      {{VK_UP}, 103, 103},
      {{VK_TAB}, IDOK, 0},
      {{VK_TAB}, IDCANCEL, 0},
      {{VK_TAB}, 101, 0},  // the tab order wraps past the label
      {{VK_SHIFT, VK_TAB}, IDCANCEL, 0},
      {{VK_RETURN}, IDCANCEL, IDCANCEL},  // a focused push button is the one Enter presses
      {{VK_SHIFT, VK_TAB}, IDOK, 0},
      {{VK_SHIFT, VK_TAB}, 102, 0},
      {{VK_RETURN}, 102, IDOK},  // elsewhere Enter presses the default button
      {{VK_ESCAPE}, 102, IDCANCEL},
      {{VK_MENU, 'B'}, 103, 103},  // a button's mnemonic focuses and clicks it
      {{VK_MENU, 'N'}, 101, 0},    // a label's hands the focus to the control after it
      {{VK_RIGHT}, 101, 0},        // the edit keeps arrows for itself
  };
  int n = 0;
  for (const LStep& step : steps) {
    // Cleared per step, so the comparison also catches a command sent twice or one that should not
    // come.
    log.commands.clear();
    Press(step.keys);
    Pump(d);
    EXPECT_EQ(id(PlatformGetFocus()), step.focus) << "step " << n;
    std::vector<int32_t> expected;
    if (step.command) expected.push_back(step.command);
    EXPECT_EQ(log.commands, expected) << "step " << n;
    ++n;
  }
  // A disabled Cancel cannot be pressed with Esc.
  PlatformEnableWindow(PlatformGetDlgItem(d, IDCANCEL), false);
  log.commands.clear();
  Press({VK_ESCAPE});
  Pump(d);
  EXPECT_TRUE(log.commands.empty());
}

TEST_F(Dialogs, TabWalksIntoControlParentsAndPassesOverHiddenAndDisabledControls) {
  // The dialog: edit 1, a WS_EX_CONTROLPARENT pane holding edits 10 and
  // 11, a hidden edit 2, a disabled edit 3, edit 4.
  const LDialogTableItem items[] = {
      {kEdit, 1, u"", kChild | WS_TABSTOP, 0, 0, 0, 10, 10},
      {kLabel, 5, u"", kChild, WS_EX_CONTROLPARENT, 0, 20, 100, 40},
      {kEdit, 2, u"", WS_CHILD | WS_TABSTOP, 0, 20, 0, 10, 10},
      {kEdit, 3, u"", kChild | WS_TABSTOP | WS_DISABLED, 0, 40, 0, 10, 10},
      {kEdit, 4, u"", kChild | WS_TABSTOP, 0, 60, 0, 10, 10},
  };
  LDialogTable t = SixControlTable();
  t.items = items;
  t.itemCount = 5;
  LDialogLog log;
  PlatformWindow d = Make(t, &log);
  ASSERT_NE(d, 0u);
  PlatformWindow pane = PlatformGetDlgItem(d, 5);
  for (int32_t id : {10, 11}) {
    PlatformWindow c = PlatformCreateWindow(0, kEdit, u"", kChild | WS_TABSTOP, 0, 0, 10, 10, pane, id, nullptr);
    // Tab order follows sibling order. Sending each new edit to the bottom puts 10 before 11,
    // wherever creation inserted it.
    PlatformSetWindowPos(c, kWindowBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  std::vector<int32_t> order;
  PlatformWindow at = PlatformGetNextDlgTabItem(d, 0, false);
  // The walk is circular and has no end of its own; five steps are enough to see it return to 1.
  for (int i = 0; i < 5 && at; ++i, at = PlatformGetNextDlgTabItem(d, at, false)) order.push_back(PlatformGetDlgCtrlID(at));
  EXPECT_EQ(order, (std::vector<int32_t>{1, 10, 11, 4, 1}));
  // Going backwards from the pane's first edit leaves the pane for the edit before it.
  EXPECT_EQ(PlatformGetDlgCtrlID(PlatformGetNextDlgTabItem(d, PlatformGetDlgItem(pane, 10), true)), 1);
}

TEST_F(Dialogs, DefaultProcessingAnswersFromTheResultLongAndClosingCancels) {
  LDialogLog log;
  PlatformWindow d = Make(SixControlTable(), &log);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(PlatformSendMessage(d, WM_USER + 5, 0, 0), 77) << "DWLP_MSGRESULT is the answer";
  // The high word flags that a default exists, the low word is its id.
  EXPECT_EQ(PlatformSendMessage(d, DM_GETDEFID, 0, 0), (DC_HASDEFID << 16) | IDOK);
  PlatformSendMessage(d, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(PlatformSendMessage(d, DM_GETDEFID, 0, 0) & 0xFFFF, IDCANCEL);
  // The low four bits of a button's style are its type. Moving the default must also turn the old
  // default back into a plain push button.
  EXPECT_EQ(PlatformGetWindowLong(PlatformGetDlgItem(d, IDCANCEL), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
  EXPECT_EQ(PlatformGetWindowLong(PlatformGetDlgItem(d, IDOK), GWL_STYLE) & 0xF, BS_PUSHBUTTON);
  // Default processing turns the close into a Cancel command. The log does not end on it, so the
  // window stays.
  PlatformSendMessage(d, WM_CLOSE, 0, 0);
  Pump(d);
  EXPECT_EQ(log.commands, std::vector<int32_t>{IDCANCEL});
  EXPECT_TRUE(PlatformIsWindow(d)) << "closing a dialog is its procedure's choice";
}

TEST_F(Dialogs, FocusComesBackToTheControlThatHadItWhenTheDialogIsActivatedAgain) {
  LDialogLog log;
  PlatformWindow d = Make(SixControlTable(), &log);
  LWindowRecorder recorder;
  PlatformWindow other = recorder.Create(WS_POPUP | WS_VISIBLE, 300, 300, 50, 50);
  ASSERT_NE(other, 0u);
  made.push_back(other);
  // Cancel is not the first tab stop, so merely focusing that one again on activation would fail
  // the test.
  PlatformSetFocus(PlatformGetDlgItem(d, IDCANCEL));
  PlatformSetActiveWindow(other);
  PlatformSetActiveWindow(d);
  EXPECT_EQ(PlatformGetFocus(), PlatformGetDlgItem(d, IDCANCEL));
}

TEST_F(Dialogs, AModalDialogDisablesItsOwnerUntilScriptedInputEndsIt) {
  PlatformStartVirtualTime();
  LWindowRecorder recorder;
  PlatformWindow owner = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400);
  ASSERT_NE(owner, 0u);
  made.push_back(owner);
  struct LCase {
    const char* how;
    std::function<void(PlatformWindow)> act;
    int64_t result;
  };
  const LCase cases[] = {
      {"click OK",
       [](PlatformWindow dialog) {
         LRect r;
         PlatformGetWindowRect(PlatformGetDlgItem(dialog, IDOK), &r);
         LInput in[3];
         in[0].type = in[1].type = in[2].type = INPUT_MOUSE;
         // The coordinates are screen pixels taken straight from the button's rectangle, five
         // pixels inside its corner. The pointer moves there before the press and release.
         in[0].dx = in[1].dx = in[2].dx = r.left + 5;
         in[0].dy = in[1].dy = in[2].dy = r.top + 5;
         in[0].flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
         in[1].flags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
         in[2].flags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
         PlatformSendInput(in, 3);
       },
       IDOK},
      {"Enter", [](PlatformWindow) { Press({VK_RETURN}); }, IDOK},
      {"Esc", [](PlatformWindow) { Press({VK_ESCAPE}); }, IDCANCEL},
      {"close", [](PlatformWindow dialog) { PlatformPostWindowMessage(dialog, WM_CLOSE, 0, 0); }, IDCANCEL},
  };
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(SixControlTable());
  for (const LCase& c : cases) {
    LDialogLog log;
    log.endOnOkCancel = true;
    bool ownerWasDisabled = false;
    // The modal call below does not return until the dialog ends, so the input is scripted
    // beforehand and runs inside its loop. The active window is then the dialog, and this is the
    // moment to see the owner disabled.
    PlatformScriptInput([&] {
      ownerWasDisabled = !PlatformIsWindowEnabled(owner);
      c.act(PlatformGetActiveWindow());
    });
    int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &RecordingProc,
                                                    reinterpret_cast<int64_t>(&log));
    // The result is the id RecordingProc hands to PlatformEndDialog.
    EXPECT_EQ(result, c.result) << c.how;
    EXPECT_TRUE(ownerWasDisabled) << c.how;
    EXPECT_TRUE(PlatformIsWindowEnabled(owner)) << c.how;
    EXPECT_EQ(PlatformGetActiveWindow(), owner) << c.how;
  }
  // The script refers to locals of this test, so it is cleared before they go.
  PlatformClearInputScript();
  PlatformStopVirtualTime();
}

TEST_F(Dialogs, ATemplateThatCannotBeMadeGivesNoWindow) {
  const LDialogTableItem unknown[] = {{u"NoSuchClass", 5, u"", kChild, 0, 0, 0, 10, 10}};
  LDialogTable t = SixControlTable();
  t.items = unknown;
  t.itemCount = 1;
  LDialogLog log;
  EXPECT_EQ(Make(t, &log), 0u) << "an unknown item class fails the dialog";
  t.style |= DS_NOFAILCREATE;
  PlatformWindow d = Make(t, &log);
  EXPECT_NE(d, 0u) << "unless the template allows it";
  // The dialog exists, but the item of unknown class was left out.
  EXPECT_EQ(PlatformGetDlgItem(d, 5), 0u);
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(t);
  // Ten bytes cut the header short. -1 sets failure apart from the ids a dialog ends with.
  EXPECT_EQ(PlatformDialogBoxIndirectParam(bytes.data(), 10, 0, &RecordingProc, 0), -1);
  EXPECT_EQ(PlatformDialogBoxParam(0x7FFF0000, 0, &RecordingProc, 0), -1) << "no such resource";
}

TEST_F(Dialogs, ItemCallsReadAndWriteTheControls) {
  LDialogLog log;
  PlatformWindow d = Make(SixControlTable(), &log);
  struct LCase {
    const char16_t* text;
    bool isSigned;
    bool ok;
    uint32_t value;
  };
  // The edges are the point: 4294967295 is the largest unsigned value and one more is refused, as
  // is 2147483648 when signed. A signed -12 comes back as its 32-bit pattern 0xFFFFFFF4.
  // Surrounding spaces are accepted, trailing letters are not, and a refused text gives 0.
  const LCase cases[] = {
      {u"42", false, true, 42},          {u" 7 ", false, true, 7},
      {u"-12", true, true, 0xFFFFFFF4u}, {u"-12", false, false, 0},
      {u"4294967295", false, true, 0xFFFFFFFFu}, {u"4294967296", false, false, 0},
      {u"2147483648", true, false, 0},   {u"12a", false, false, 0},
      {u"", false, false, 0},
  };
  for (const LCase& c : cases) {
    ASSERT_TRUE(PlatformSetDlgItemText(d, 101, c.text));
    // Starts as the opposite of the expected answer, so a call that leaves the flag alone fails.
    bool ok = !c.ok;
    EXPECT_EQ(PlatformGetDlgItemInt(d, 101, &ok, c.isSigned), c.value) << std::string(c.text, c.text + 0);
    EXPECT_EQ(ok, c.ok);
  }
  // The same bits read as unsigned would be 4294967291; the signed flag makes them "-5".
  PlatformSetDlgItemInt(d, 101, static_cast<uint32_t>(-5), true);
  char16_t text[16];
  // The count leaves out the terminating zero.
  EXPECT_EQ(PlatformGetDlgItemText(d, 101, text, 16), 2);
  EXPECT_EQ(std::u16string(text), u"-5");
  PlatformCheckRadioButton(d, 102, 103, 103);
  EXPECT_EQ(PlatformIsDlgButtonChecked(d, 103), BST_CHECKED);
  EXPECT_EQ(PlatformIsDlgButtonChecked(d, 102), BST_UNCHECKED);
  EXPECT_FALSE(PlatformSetDlgItemText(d, 999, u"x"));
}

TEST_F(Dialogs, ASmallDialogPaintsItsFaceAndControls) {
  LDialogLog log;
  PlatformWindow d = Make(SixControlTable(), &log);
  // The controls are windows of their own and paint separately, so they are updated after the
  // dialog.
  PlatformUpdateWindow(d);
  for (PlatformWindow c = PlatformGetWindow(d, GW_CHILD); c; c = PlatformGetWindow(c, GW_HWNDNEXT))
    PlatformUpdateWindow(c);
  ScratchFolder folder;
  EXPECT_TRUE(PlatformSaveWindowScreenshot(d, folder.Native("dialog.png").c_str()));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(d, &w, &h));
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  ASSERT_TRUE(PlatformCaptureWindow(d, pixels.data(), w, h));
  LPoint origin{0, 0};
  PlatformClientToScreen(d, &origin);
  LRect frame;
  PlatformGetWindowRect(d, &frame);
  auto at = [&](int32_t x, int32_t y) {
    // The capture starts at the window's outer corner, so client coordinates are shifted by the
    // distance from there to the client origin.
    const uint8_t* p = &pixels[(static_cast<size_t>(y + origin.y - frame.top) * w + x + origin.x - frame.left) * 4];
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  };
  uint32_t face = PlatformGetSysColor(COLOR_BTNFACE);
  // System colours keep red in the low byte, while at() returns red in the high one, so the two
  // are swapped.
  uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  EXPECT_EQ(at(2, 2), faceRgb) << "the dialog's face";
  // OK's top left pixel, at the 69 and 89 its dialog units map to; two pixels further in lies the
  // button's white inside.
  EXPECT_EQ(at(69, 89), 0x404040u) << "OK's frame";
  EXPECT_EQ(at(71, 91), 0xFFFFFFu) << "inside OK";
}

}  // namespace
