// The framework window's control operations over the real standard
// controls, list views and tree views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TreeView.h"
#include "ui/window/ControlLists.h"
#include "ui/window/ControlValues.h"
#include "ui/window/DialogItems.h"
#include "ui/window/DialogUnits.h"
#include "ui/window/ListViewHooks.h"
#include "ui/window/ParentMessages.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowHooks.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr const char16_t* kLevelClass = u"ControlOperationsLevel";

// Gives each test a real but empty dialog attached to an LWindow. Tests add the controls they need
// under ids of their own, and the operations find them by window and id.
class ControlOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = kLevelClass;
    wc.proc = &PlatformDefWindowProc;
    // These 8 bytes hold the level values, which the level test reads back directly. The default
    // procedure is enough because the class only stores data.
    wc.windowExtra = 8;
    PlatformRegisterClass(wc);
    window.darkTheme = 0;
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 300, 200, u"Operations", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    // The window object travels as the creation parameter, and WindowDialogProc ties it to the new
    // dialog. A filled hwnd is therefore the sign of success.
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&window));
    ASSERT_NE(window.hwnd, 0u);
  }
  void TearDown() override {
    if (window.hwnd) PlatformDestroyWindow(window.hwnd);
  }
  // Converts horizontal dialog units to pixels with the dialog's own font, so expected widths hold
  // whatever font is in use.
  int32_t DluX(int32_t units) {
    LRect r{0, 0, units, 0};
    PlatformMapDialogRect(window.hwnd, &r);
    return r.right;
  }
  LWindow window;
};

TEST_F(ControlOperations, DialogUnitSizesFollowTheDialogFont) {
  struct LCase {
    int32_t got;
    int32_t units;
  };
  // A character counts as 4 units: 3 characters give 12, and 2.6 give 10.4, cut to 10. A text
  // column counts 8 units a character, so 5 give 40.
  const LCase cases[] = {{CharsToPixelsX(&window, 3), 12}, {CharWidthsToPixels(&window, 2.6f), 10},
                         {TextColumnWidth(&window, 5), 40}, {MarginWidth(&window), 7},
                         {GetAverageCharWidth(&window), 4}, {Width16Dlu(&window), 16}};
  for (const LCase& c : cases) EXPECT_EQ(c.got, DluX(c.units)) << c.units;
  LRect v{0, 0, 0, 12};
  PlatformMapDialogRect(window.hwnd, &v);
  // The 2 is in pixels and is added after the 12 units have been converted.
  EXPECT_EQ(EditHeight(&window), v.bottom + 2);
}

TEST_F(ControlOperations, StandardButtonsAreFiftyUnitsUntilTheirTextNeedsMoreThenEighty) {
  CreateDialogControl(&window, IDOK, kButtonClassName, u"OK", kChild, 0);
  EXPECT_EQ(OkButtonWidth(&window), DluX(50));
  EXPECT_EQ(CancelButtonWidth(&window), DluX(50)) << "no Cancel button: no text";
  // Longer and longer texts: the width jumps to 80 units exactly when the
  // text and its 20 units of margin pass 50 units.
  std::u16string text = u"O";
  bool jumped = false;
  for (int i = 0; i < 40 && !jumped; ++i) {
    // Growing by one letter at a time checks the widths on both sides of the limit, whatever the
    // font. The loop ends at the first wide button, and the check after it fails if 40 letters
    // never got there.
    text += u'k';
    SetOkButtonText(&window, text.c_str());
    const bool over = ButtonWidthForItem(&window, IDOK) > DluX(50);
    EXPECT_EQ(OkButtonWidth(&window), over ? DluX(80) : DluX(50)) << std::string(text.begin(), text.end());
    jumped = over;
  }
  EXPECT_TRUE(jumped);
}

TEST_F(ControlOperations, ComboOperationsFallBackToTheFirstItemAndZeroData) {
  CreateDialogControl(&window, 40, kComboBoxClassName, u"", kChild | CBS_DROPDOWNLIST, 0);
  // The order of adding fixes the indices used below: Stereo 0, Mono 1, 5.1 2.
  for (const char16_t* t : {u"Stereo", u"Mono", u"5.1"}) AddComboBoxString(&window, 40, t);
  PlatformSendDlgItemMessage(window.hwnd, 40, CB_SETITEMDATA, 1, 77);
  SelectComboBoxString(&window, 40, u"Mono");
  EXPECT_EQ(PlatformSendDlgItemMessage(window.hwnd, 40, CB_GETCURSEL, 0, 0), 1);
  SelectComboBoxString(&window, 40, u"7.1");
  EXPECT_EQ(PlatformSendDlgItemMessage(window.hwnd, 40, CB_GETCURSEL, 0, 0), 0) << "not found: item 0";
  // Finding reports a miss as -1, while selecting hides it by choosing item 0.
  EXPECT_EQ(FindComboString(&window, 40, u"7.1"), -1);
  EXPECT_EQ(GetComboItemData(&window, 40, 1), 77);
  // A caller can't tell a missing item from one whose data is 0.
  EXPECT_EQ(GetComboItemData(&window, 40, 9), 0) << "CB_ERR reads as 0";
  char16_t text[260];
  GetComboItemText(&window, 40, 2, text);
  EXPECT_EQ(std::u16string(text), u"5.1");
  // The buffer still holds "5.1" here, so a failed read has to empty it.
  GetComboItemText(&window, 40, 9, text);
  EXPECT_EQ(std::u16string(text), u"");
  ClearComboBoxItems(&window, 40);
  EXPECT_EQ(PlatformSendDlgItemMessage(window.hwnd, 40, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlOperations, LevelsReadAsSignedBytesAndNeverBelowMinus127) {
  PlatformCreateWindow(0, kLevelClass, u"", WS_CHILD, 0, 0, 50, 12, window.hwnd, 50, nullptr);
  SetLevelRange(&window, 50, -60, 6, 0);
  // -128 fits in a signed byte but lies below the lowest level, so it reads back as -127.
  const int8_t levels[] = {-3, 0, 6, -127, -128};
  const int32_t read[] = {-3, 0, 6, -127, -127};
  for (size_t i = 0; i < std::size(levels); ++i) {
    SetLevel(&window, 50, levels[i]);
    EXPECT_EQ(GetLevel(&window, 50), read[i]) << int{levels[i]};
  }
  // Looks at the stored words directly. A shift of 16 bits reaches byte offset 2 and 32 bits
  // offset 4. The low byte is signed: -60 is stored as 0xC4, or 196, and 196 - 256 is -60.
  const uint64_t words = static_cast<uint64_t>(PlatformGetWindowLong(PlatformGetDlgItem(window.hwnd, 50), 0));
  EXPECT_EQ(static_cast<int8_t>((words >> 16) & 0xFF), 6) << "the maximum in word 2";
  EXPECT_EQ(static_cast<int8_t>((words >> 32) & 0xFF), -60) << "the minimum in word 4";
}

TEST_F(ControlOperations, TextsChecksAndBuddyNumbers) {
  CreateDialogControl(&window, 60, kEditClassName, u"", kChild, 0);
  // The buddy of control 60 is this edit, created right after it. Control 60 itself holds only
  // letters, so the number can come only from here. The leading space and the unit behind the
  // number are skipped.
  CreateDialogControl(&window, 61, kEditClassName, u" -42 dB", kChild, 0);
  CreateDialogControl(&window, 62, kButtonClassName, u"Loop", kChild | BS_AUTOCHECKBOX, 0);
  std::u16string longText(1000, u'x');
  SetItemText(&window, 60, longText.c_str());
  std::u16string back;
  GetItemTextString(&window, 60, &back);
  EXPECT_EQ(back.size(), 1000u) << "the whole text, past 260 characters";
  EXPECT_EQ(GetBuddyEditInt(&window, 60), -42);
  SetItemText(&window, 61, u"2.5");
  EXPECT_DOUBLE_EQ(GetBuddyEditDouble(&window, 60), 2.5);
  SetChecked(&window, 62, true);
  EXPECT_TRUE(IsChecked(&window, 62));
  SetChecked(&window, 62, false);
  EXPECT_FALSE(IsChecked(&window, 62));
  PlatformSetFocus(PlatformGetDlgItem(window.hwnd, 60));
  // Takes no window: it looks at whichever control has the focus, so the focus is set just before.
  EXPECT_TRUE(IsFocusInEdit());
  EXPECT_TRUE(IsDescendant(&window, PlatformGetDlgItem(window.hwnd, 60)));
  EXPECT_FALSE(IsDescendant(&window, 0));
  MoveItemTo(&window, 62, 30, 40);
  SetDialogItemWidth(&window, 62, 90);
  LRect r;
  PlatformGetWindowRect(PlatformGetDlgItem(window.hwnd, 62), &r);
  // The item's rectangle is in screen coordinates while MoveItemTo works in the dialog's client
  // area, so the client origin is subtracted. The left edge is still 30 after the width was set.
  LPoint origin{0, 0};
  PlatformClientToScreen(window.hwnd, &origin);
  EXPECT_EQ(r.left - origin.x, 30);
  EXPECT_EQ(r.Width(), 90);
}

TEST_F(ControlOperations, ListViewItemsAreAppendedFoundAndReadBack) {
  CreateDialogControl(&window, 70, kListViewClassName, u"", kChild | LVS_REPORT | LVS_SINGLESEL, 0);
  // In report view the rows are shown in columns, so one is inserted before any item.
  LListViewColumn column;
  column.mask = LVCF_WIDTH;
  column.width = 120;
  PlatformSendDlgItemMessage(window.hwnd, 70, LVM_INSERTCOLUMNW, 0, reinterpret_cast<int64_t>(&column));
  // The result is the new item's index. The 3 comes back as the image and the 100 is the item's
  // parameter.
  EXPECT_EQ(AppendListViewItem(&window, 70, u"Intro", 3, 100, 1), 0);
  EXPECT_EQ(AppendListViewItem(&window, 70, u"Outro", 4, 200, 1), 1);
  EXPECT_EQ(GetListViewItemParam(&window, 70, 1), 200);
  EXPECT_EQ(GetListItemImage(&window, 70, 0), 3);
  LListViewItem it;
  // Only the group id is asked for. The item was appended with group 1, yet it reads as having
  // none.
  it.mask = LVIF_GROUPID;
  it.item = 0;
  PlatformSendDlgItemMessage(window.hwnd, 70, LVM_GETITEMW, 0, reinterpret_cast<int64_t>(&it));
  EXPECT_EQ(it.groupId, I_GROUPIDNONE) << "no group while groups are not shown";
  // The search ignores case: "outro" selects "Outro". A text that isn't there returns false.
  EXPECT_TRUE(SelectListItemByText(&window, 70, u"outro"));
  // -1 starts the search before the first item, so the first selected one is found.
  EXPECT_EQ(PlatformSendDlgItemMessage(window.hwnd, 70, LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED), 1);
  EXPECT_FALSE(SelectListItemByText(&window, 70, u"Credits"));
}

TEST_F(ControlOperations, TwoClicksOnAColumnReverseTheRowsAndTheArrow) {
  CreateDialogControl(&window, 80, kListViewClassName, u"", kChild | LVS_REPORT, 0);
  PlatformWindow list = PlatformGetDlgItem(window.hwnd, 80);
  PlatformSetWindowPos(list, 0, 0, 0, 300, 200, SWP_NOZORDER);
  for (int32_t c = 0; c < 2; ++c) {
    LListViewColumn column;
    column.mask = LVCF_WIDTH;
    // Two columns of 100 pixels put x = 50 in column 0 and x = 150 in column 1, which the clicks
    // below rely on.
    column.width = 100;
    PlatformSendMessage(list, LVM_INSERTCOLUMNW, static_cast<uint64_t>(c), reinterpret_cast<int64_t>(&column));
  }
  for (const char16_t* t : {u"clip 10", u"clip 9", u"clip 100"}) AppendListViewItem(&window, 80, t, 0, 0, 0);
  LListSorter sorter;
  ASSERT_TRUE(sorter.Attach(&window, 80));
  auto header = static_cast<PlatformWindow>(PlatformSendMessage(list, LVM_GETHEADER, 0, 0));
  // The header acts on a press and a release at the same point; y = 10 lies inside it.
  auto click = [&](int32_t x) {
    PlatformSendMessage(header, WM_LBUTTONDOWN, 0, (10 << 16) | x);
    PlatformSendMessage(header, WM_LBUTTONUP, 0, (10 << 16) | x);
  };
  // Joins the three row texts into one string, so a single comparison checks the whole order.
  auto rows = [&] {
    std::u16string all;
    for (int32_t i = 0; i < 3; ++i) {
      char16_t text[32] = {};
      LListViewItem it;
      it.text = text;
      it.textMax = 32;
      PlatformSendMessage(list, LVM_GETITEMTEXTW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&it));
      all += std::u16string(text) + u";";
    }
    return all;
  };
  // Returns just the sort arrow bits of a header item, 0 when it shows no arrow.
  auto arrow = [&](int32_t column) {
    LHeaderItem h;
    h.mask = HDI_FORMAT;
    PlatformSendMessage(header, HDM_GETITEMW, static_cast<uint64_t>(column), reinterpret_cast<int64_t>(&h));
    return h.format & (HDF_SORTUP | HDF_SORTDOWN);
  };
  click(50);
  // The sorter starts on column 0 ascending, so this click turns to descending. Numbers compare by
  // value: 100, 10, 9. Compared letter by letter, 9 would come first.
  EXPECT_EQ(rows(), u"clip 100;clip 10;clip 9;") << "the first click on the sorted column reverses it";
  EXPECT_EQ(arrow(0), HDF_SORTDOWN);
  click(50);
  EXPECT_EQ(rows(), u"clip 9;clip 10;clip 100;") << "natural order";
  EXPECT_EQ(arrow(0), HDF_SORTUP);
  click(150);
  // The direction stays ascending and only the arrow moves, from column 0 to column 1.
  EXPECT_TRUE(sorter.ascending) << "another column keeps the direction";
  EXPECT_EQ(arrow(0), 0);
  EXPECT_EQ(arrow(1), HDF_SORTUP);
}

TEST_F(ControlOperations, TreeItemsAreInsertedShownAndSelectedButTheRootNever) {
  CreateDialogControl(&window, 90, kTreeViewClassName, u"", kChild, 0);
  const LTreeItemHandle media = InsertTreeItem(&window, 90, TVI_ROOT, TVI_LAST, u"Media", 0, 1, 5);
  // The handle of the first item serves as the parent here, so the order of these two inserts
  // matters.
  const LTreeItemHandle clip = InsertTreeItem(&window, 90, media, TVI_LAST, u"clip.mp4", 0, 1, 6);
  ASSERT_NE(clip, 0);
  char16_t text[260];
  ASSERT_NE(GetTreeItemText(&window, 90, clip, text), nullptr);
  EXPECT_EQ(std::u16string(text), u"clip.mp4");
  SelectTreeItem(&window, 90, clip);
  PlatformWindow tree = PlatformGetDlgItem(window.hwnd, 90);
  EXPECT_EQ(PlatformSendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), clip);
  // TVI_ROOT is a parent value for inserting and names no item, so the selection stays on the
  // clip.
  SelectTreeItem(&window, 90, TVI_ROOT);
  EXPECT_EQ(PlatformSendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), clip) << "the root value selects nothing";
  // An unknown handle gives a null pointer, so callers must test the result before using the text.
  EXPECT_EQ(GetTreeItemText(&window, 90, 12345, text), nullptr);
}

TEST_F(ControlOperations, CommandsToAParentThatIsGoneAreGivenUp) {
  LWindow child;
  child.darkTheme = 0;
  LDialogTable table{0, WS_CHILD, 0, 0, 0, 50, 20, u"", 0, nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  // The second window object gets its own dialog as a child of the fixture's, which makes the
  // fixture's window the parent that receives the commands.
  PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), window.hwnd, &WindowDialogProc,
                                    reinterpret_cast<int64_t>(&child));
  ASSERT_NE(child.hwnd, 0u);
  EXPECT_TRUE(PostCommandToParent(&child, 1234));
  EXPECT_TRUE(PostToParentWindow(&child, 3, 7));
  LWindowMessage m;
  // Posted messages wait in the queue, so they are fetched here. Filtering by window and by a
  // single message number keeps other queued messages out of the way.
  ASSERT_TRUE(PlatformPeekWindowMessage(&m, window.hwnd, WM_COMMAND, WM_COMMAND, true));
  EXPECT_EQ(m.wparam, 1234u);
  // The number 3 is added to kPrivateNotifyBase to form the message, and 7 travels as wparam.
  ASSERT_TRUE(PlatformPeekWindowMessage(&m, window.hwnd, kPrivateNotifyBase + 3, kPrivateNotifyBase + 3, true));
  EXPECT_EQ(m.wparam, 7u);
  LWindow orphan;  // no window at all
  // Posting without a window returns false instead of failing hard, so callers can tell that the
  // command was dropped.
  EXPECT_FALSE(PostCommandToParent(&orphan, 1));
  EXPECT_FALSE(PostToWindow(0xDEAD, 1, 0, 0)) << "a window that never was";
}

}  // namespace
