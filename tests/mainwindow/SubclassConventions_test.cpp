// The subclassed-control conventions in a dialog made from a table: the
// inline edit, the drop button's arrow zone, the dark-theme switch and the
// properties each subclass takes away when its control goes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ScopedKeyStore.h"
#include "mainwindow/SettingsAccessors.h"
#include "ui/control/InlineEdit.h"
#include "ui/dark/DarkPushButton.h"
#include "ui/window/WindowBase.h"

namespace {

// Control ids and command ids share one number space, because both reach OnCommand as the same id
// argument; they must stay distinct.
enum : int32_t { kEdit = 40, kWantsReturn = 41, kDrop = 42, kAccept = 500, kCancel = 501, kDropCommand = 502 };

const LDialogTableItem kItems[] = {
    {kEditClassName, kEdit, u"name", WS_CHILD | WS_VISIBLE, 0, 5, 5, 80, 12},
    {kEditClassName, kWantsReturn, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 0, 5, 20, 80, 24},
    {kButtonClassName, kDrop, u"Add", WS_CHILD | WS_VISIBLE, 0, 5, 50, 60, 14},
};
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100, u"", 0, kItems,
                             sizeof kItems / sizeof kItems[0]};

// Empties the queue without blocking: messages are removed and dispatched until a peek finds none.
// Needed wherever a control posts its notification instead of sending it.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Packs client coordinates as mouse messages carry them, x in the low 16 bits and y in the next
// 16. The masks keep a negative x from spilling into y: (-20, 300) becomes 0x012CFFEC.
int64_t Point(int32_t x, int32_t y) { return (static_cast<int64_t>(y & 0xFFFF) << 16) | (x & 0xFFFF); }

// Records the commands it gets; hides the edit on accept or cancel, as the
// lists that rename in place do.
class RecordingWindow : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t) override {
    if (id == kEdit || id == kWantsReturn) return;  // the edits' own notifications
    commands.push_back(id);
    if (id == kAccept || id == kCancel) PlatformShowWindow(PlatformGetDlgItem(hwnd, kEdit), SW_HIDE);
  }
  std::vector<uint16_t> commands;
};

// Builds a fresh dialog from the table for each test and connects it to a recording window. Tests
// send messages straight to the controls and then look at the commands that arrived. The window is
// a member, so it outlives the dialog destroyed in TearDown.
class SubclassConventions : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    // Switched off before the dialog exists, so its controls are created without dark-theme
    // handling.
    window.DisableDarkTheme();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    // The window's address travels as the creation parameter, which ties the dialog procedure to
    // this object.
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
    Pump();
    ASSERT_NE(dialog, 0u);
  }
  void TearDown() override {
    // Destroys the dialog while the window object is still alive, then drains messages so none are
    // left for the next test.
    if (dialog) PlatformDestroyWindow(dialog);
    Pump();
  }
  PlatformWindow Item(int32_t id) const { return PlatformGetDlgItem(dialog, id); }
  // Puts a control into its editing state. InitInlineEdit hides the edit, so it is shown last, and
  // the two properties name the commands that accepting and cancelling will send.
  void StartEditing(int32_t id) {
    InitInlineEdit(&window, id);
    PlatformSetProp(Item(id), u"CommandIDAccept", kAccept);
    PlatformSetProp(Item(id), u"CommandIDCancel", kCancel);
    PlatformShowWindow(Item(id), SW_SHOW);
  }
  RecordingWindow window;
  PlatformWindow dialog = 0;
};

TEST_F(SubclassConventions, InlineEditStartsHiddenAndTakesEveryKey) {
  InitInlineEdit(&window, kEdit);
  EXPECT_FALSE(PlatformIsWindowVisible(Item(kEdit)));
  PlatformShowWindow(Item(kEdit), SW_SHOW);
  EXPECT_EQ(PlatformSendMessage(Item(kEdit), WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

// Escape cancels, while Return and Tab both accept. OnCommand hides the edit after each of these,
// so it is shown again before the next key.
TEST_F(SubclassConventions, InlineEditKeysAcceptOrCancel) {
  StartEditing(kEdit);
  PlatformSendMessage(Item(kEdit), WM_KEYUP, VK_ESCAPE, 0);
  PlatformShowWindow(Item(kEdit), SW_SHOW);
  PlatformSendMessage(Item(kEdit), WM_KEYUP, VK_RETURN, 0);
  PlatformShowWindow(Item(kEdit), SW_SHOW);
  PlatformSendMessage(Item(kEdit), WM_KEYUP, VK_TAB, 0);
  EXPECT_EQ(window.commands, (std::vector<uint16_t>{kCancel, kAccept, kAccept}));
}

// The control has ES_WANTRETURN, so Return belongs to its text and must not end the editing.
TEST_F(SubclassConventions, AnEditThatWantsReturnsKeepsEnter) {
  StartEditing(kWantsReturn);
  PlatformSendMessage(Item(kWantsReturn), WM_KEYUP, VK_RETURN, 0);
  EXPECT_TRUE(window.commands.empty());
}

TEST_F(SubclassConventions, AClickOutsideAcceptsOnce) {
  StartEditing(kEdit);
  PlatformWindow edit = Item(kEdit);
  // A click inside goes on to the edit; its release takes the mouse.
  PlatformSendMessage(edit, WM_LBUTTONDOWN, 1, Point(3, 3));
  PlatformSendMessage(edit, WM_LBUTTONUP, 0, Point(3, 3));
  EXPECT_TRUE(window.commands.empty());
  EXPECT_EQ(PlatformGetCapture(), edit);
  // The next click lands outside: one accept, and the edit lets go; the
  // focus it then loses no longer accepts (the edit is hidden).
  PlatformSendMessage(edit, WM_LBUTTONDOWN, 1, Point(-20, 300));
  // Losing the capture matters as much as the accept: an edit that kept it would go on receiving
  // clicks meant for other windows.
  EXPECT_NE(PlatformGetCapture(), edit);
  PlatformSendMessage(edit, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(window.commands, std::vector<uint16_t>{kAccept});
}

TEST_F(SubclassConventions, SubclassesRemoveTheirPropertiesWhenDestroyed) {
  StartEditing(kEdit);
  SetupDropButton(&window, kDrop, kDropCommand, 1);
  PlatformWindow edit = Item(kEdit);
  PlatformWindow drop = Item(kDrop);
  // Confirms that the properties exist first; otherwise the zero checks after the destruction
  // would prove nothing.
  ASSERT_NE(PlatformGetProp(edit, u"OldWndProcInlineEdit"), 0);
  ASSERT_NE(PlatformGetProp(drop, u"DropCommand"), 0);
  PlatformDestroyWindow(edit);
  PlatformDestroyWindow(drop);
  // The properties are read through the old handles after the windows are gone. Both those set by
  // the subclass and the two command ids set in StartEditing must be removed.
  for (const char16_t* name : {u"OldWndProcInlineEdit", u"Window", u"CommandIDAccept", u"CommandIDCancel"}) {
    EXPECT_EQ(PlatformGetProp(edit, name), 0);
  }
  EXPECT_EQ(PlatformGetProp(drop, u"DropCommand"), 0);
}

TEST_F(SubclassConventions, OnePixelLeftOfTheArrowZonePressesTheButton) {
  SetupDropButton(&window, kDrop, kDropCommand, 0);
  PlatformWindow drop = Item(kDrop);
  LRect client;
  PlatformGetClientRect(drop, &client);
  // First x that belongs to the arrow zone. A press at this x sends the drop command at once; at
  // zone - 1 it is an ordinary button press, which gives the button's own id after the release.
  const int32_t zone = client.right - DropZoneWidth();
  PlatformSendMessage(drop, WM_LBUTTONDOWN, 1, Point(zone, 3));
  EXPECT_EQ(window.commands, std::vector<uint16_t>{kDropCommand});
  window.commands.clear();
  PlatformSendMessage(drop, WM_LBUTTONDOWN, 1, Point(zone - 1, 3));
  PlatformSendMessage(drop, WM_LBUTTONUP, 0, Point(zone - 1, 3));
  // The plain click's command is looked for only after the queue has been drained.
  Pump();
  EXPECT_EQ(window.commands, std::vector<uint16_t>{kDrop});
}

TEST_F(SubclassConventions, DisablingTheDarkThemeTwiceChangesNothing) {
  // SetUp has already switched the theme off, so this call is itself a repeat. The handler chain
  // is then compared by address and order, which would expose a handler that was added, removed or
  // replaced.
  window.DisableDarkTheme();
  std::vector<LMessageHandler*> before;
  for (LMessageHandler* h = window.Handlers(); h; h = h->next) before.push_back(h);
  window.DisableDarkTheme();
  std::vector<LMessageHandler*> after;
  for (LMessageHandler* h = window.Handlers(); h; h = h->next) after.push_back(h);
  EXPECT_EQ(before, after);
  EXPECT_EQ(window.darkTheme, 0);
}

// The saved window counts only while its title still matches the one it had when saved. Renaming
// it makes the lookup return 0 although the handle is still valid, and saving 0 clears the choice.
TEST_F(SubclassConventions, ACaptureWindowWhoseTitleChangedIsNotReturned) {
  ScopedKeyStore store;
  EXPECT_EQ(GetScreenCaptureWindow(), 0u);
  PlatformSetWindowText(dialog, u"Capture me");
  SetScreenCaptureWindow(dialog);
  EXPECT_EQ(GetScreenCaptureWindow(), dialog);
  PlatformSetWindowText(dialog, u"Renamed");
  EXPECT_EQ(GetScreenCaptureWindow(), 0u);
  SetScreenCaptureWindow(0);
  EXPECT_EQ(GetScreenCaptureWindow(), 0u);
}

}  // namespace
