/*
 * Tests the helpers that work on a dialog's items by id: storing user data, enabling, placing the
 * standard buttons and reading texts. The fixture opens an empty dialog bound to a window object,
 * and each test adds the controls it needs at run time. Results are read back through the platform
 * calls, with positions turned into the dialog's client coordinates first.
 */
#include "ui/window/DialogItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/window/WindowBase.h"

namespace {

using namespace dialog_test;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

class DialogItems : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestControls();
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 200, 100, u"Items", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&window));
  }
  void TearDown() override { PlatformDestroyWindow(window.hwnd); }
  // Window rectangles are in screen coordinates, so the screen position of the client origin is
  // taken off. A button at screen x 140 in a dialog whose client area starts at 100 is reported at
  // 40.
  LRect Place(int32_t id) {
    LRect r;
    PlatformGetWindowRect(PlatformGetDlgItem(window.hwnd, id), &r);
    LPoint origin{0, 0};
    PlatformClientToScreen(window.hwnd, &origin);
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
  }
  LWindow window;
};

TEST_F(DialogItems, ChildUserDataLeavesTheObjectBindingAlone) {
  SetChildUserData(&window, 0x1234);
  EXPECT_EQ(PlatformGetWindowLong(window.hwnd, GWLP_USERDATA), 0x1234);
  // The cast to the base class comes before the cast to an integer, because a base part may lie at
  // another address than the whole object and the comparison is with the base pointer.
  EXPECT_EQ(PlatformGetWindowLong(window.hwnd, DWLP_USER), reinterpret_cast<int64_t>(static_cast<LWindowBase*>(&window)));
  // There is nothing to compare for these two calls; the test passes if they return without
  // touching a window.
  LWindow unbound;  // no window yet: nothing to store into
  SetChildUserData(&unbound, 1);
  SetChildUserData(nullptr, 1);
}

TEST_F(DialogItems, DisablingTheFocusedControlFocusesThePreviousTabStop) {
  for (int32_t id : {10, 11, 12}) CreateDialogControl(&window, id, kEdit, u"", kChild, 0);
  PlatformWindow middle = PlatformGetDlgItem(window.hwnd, 11);
  // The focus has to be on the control before it is disabled, as otherwise there would be no focus
  // to move on to item 10.
  PlatformSetFocus(middle);
  EnableDialogItem(&window, 11, false);
  EXPECT_FALSE(PlatformIsWindowEnabled(middle));
  EXPECT_EQ(PlatformGetFocus(), PlatformGetDlgItem(window.hwnd, 10));
  // The range includes both ends, which is why the last id, 12, is the one checked.
  EnableDialogItemRange(&window, 10, 12, false);
  EXPECT_FALSE(PlatformIsWindowEnabled(PlatformGetDlgItem(window.hwnd, 12)));
  EXPECT_NE(PlatformSendMessage(middle, WM_GETFONT, 0, 0), 0) << "controls made at run time get the dialog font";
}

TEST_F(DialogItems, StandardButtonsLineUpFromTheRightAndWidenForLongTexts) {
  struct LCase {
    const char16_t* cancel;
    bool help;
    int32_t cancelDlu;
  };
  // The expected Cancel width is 50 dialog units for a short text and 80 for the long one. The
  // second case leaves out Help, so Cancel has to move into its place at the right.
  const LCase cases[] = {{u"Cancel", true, 50}, {u"Cancel", false, 50},
                         {u"Abbrechen und alles verwerfen", false, 80}};
  for (const LCase& c : cases) {
    CreateDialogControl(&window, IDOK, kButton, u"OK", kChild, 0);
    CreateDialogControl(&window, IDCANCEL, kButton, c.cancel, kChild, 0);
    if (c.help) CreateDialogControl(&window, 9, kButton, u"Help", kChild, 0);
    PlaceStandardButtons(&window, 0, 0, 300, 150);
    // 7 DLU margins are 11 x 11 pixels; 4 DLU gaps 6; 14 DLU high is 23.
    int32_t right = 300 - 11;
    if (c.help) {
      // The first right edge is 300 - 11 = 289. Help is 75 wide with a gap of 6, so with it Cancel
      // ends at 289 - 81 = 208, starts at 133, and OK ends at 127.
      EXPECT_EQ(Place(9).right, right);
      right -= 75 + 6;
    }
    LRect cancel = Place(IDCANCEL);
    EXPECT_EQ(cancel.right, right) << c.help;
    // Four dialog units make 6 pixels across, so 50 units are 75 pixels and 80 units are 120.
    EXPECT_EQ(cancel.Width(), c.cancelDlu * 6 / 4);
    EXPECT_EQ(cancel.bottom, 150 - 11);
    EXPECT_EQ(cancel.Height(), 23);
    EXPECT_EQ(Place(IDOK).right, cancel.left - 6);
    // The next case creates buttons with the same ids, so the old ones must go first or a lookup
    // by id could find the wrong one.
    for (int32_t id : {IDOK, IDCANCEL, 9}) PlatformDestroyWindow(PlatformGetDlgItem(window.hwnd, id));
  }
}

TEST_F(DialogItems, TextsAreReadIntoBuffersThatStartEmpty) {
  CreateDialogControl(&window, 20, kEdit, u"hello", kChild, 0);
  // The old content shows that reading from id 99, which does not exist, empties the buffer and
  // does not leave it as it was.
  char16_t buffer[kDialogItemTextSize] = u"stale";
  GetDialogItemText(&window, 99, buffer);
  EXPECT_EQ(std::u16string(buffer), u"");
  SetDialogItemText(&window, 20, u"world");
  GetDialogItemText(&window, 20, buffer);
  EXPECT_EQ(std::u16string(buffer), u"world");
  char16_t small[3];
  GetDialogItemTextAlloc(&window, 20, small, 3);
  // The size counts the terminating zero, so 3 leaves room for two characters of "world".
  EXPECT_EQ(std::u16string(small), u"wo");
  std::u16string longText(400, u'x');
  CreateDialogControl(&window, 21, kEdit, longText.c_str(), kChild, 0);
  GetDialogItemText(&window, 21, buffer);
  // Of the 400 characters 259 come back; longer text is cut to fit and still ends with its zero.
  EXPECT_EQ(std::u16string(buffer).size(), 259u);
}

}  // namespace
