// Report columns and the small readers of a dialog's item list and combos.
#include "ui/window/ListViewColumns.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/ControlLists.h"
#include "ui/window/WindowBase.h"

namespace {

class LListPage final : public LWindow {};

// A dialog with a report list and three drop-down combos, built from a table in memory. The page
// object travels as the creation parameter of WindowDialogProc and receives its handle there,
// which is why page.hwnd is what tells whether creation worked.
class ListViewColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog creates its items by class name, so the list and combo classes have to be
    // registered first.
    PlatformRegisterStandardControls();
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    const LDialogTableItem items[] = {
        {kListViewClassName, kItemListId, u"", child | LVS_REPORT, 0, 7, 7, 200, 80},
        {kComboBoxClassName, 10001, u"", child | CBS_DROPDOWNLIST, 0, 7, 90, 60, 60},
        {kComboBoxClassName, 10003, u"", child | CBS_DROPDOWNLIST, 0, 70, 90, 60, 60},
        {kComboBoxClassName, 10005, u"", child | CBS_DROPDOWNLIST, 0, 140, 90, 60, 60},
    };
    LDialogTable table;
    table.style = WS_POPUP | WS_CAPTION;
    table.cx = 214;
    table.cy = 110;
    table.items = items;
    table.itemCount = static_cast<int32_t>(std::size(items));
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    page.DisableDarkTheme();
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&page));
    ASSERT_NE(page.hwnd, 0u);
    list = PlatformGetDlgItem(page.hwnd, kItemListId);
  }
  void TearDown() override {
    // The handle is 0 when creation failed, and teardown still runs after the failed assertion in
    // SetUp.
    if (page.hwnd) PlatformDestroyWindow(page.hwnd);
  }
  int32_t ColumnWidth(int32_t column) {
    return static_cast<int32_t>(PlatformSendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<uint64_t>(column), 0));
  }
  LListPage page;
  PlatformWindow list = 0;
};

// The number after the title is a width in characters, and the last field marks the column that
// stretches, here Name alone.
const LListViewColumnSpec kColumns[] = {
    {u"Track", 7, LVCFMT_RIGHT, false},
    {u"Name", 1, LVCFMT_LEFT, true},
    {u"Duration", 10, LVCFMT_LEFT, false},
};

TEST_F(ListViewColumns, TheStretchColumnTakesWhatTheOthersLeave) {
  InitListViewColumns(&page, kItemListId, kColumns, 3);
  LRect client{};
  PlatformGetClientRect(list, &client);
  // 36 is (7 + 2) x 4 for the Track column. The pixel size of a dialog unit depends on the
  // dialog's font, so the expected width is mapped through the dialog instead of being written as
  // a pixel number.
  LRect units{0, 0, 36, 0};
  PlatformMapDialogRect(page.hwnd, &units);
  EXPECT_EQ(ColumnWidth(0), units.right) << "(7 + 2) x 4 dialog units";
  // The three widths fill the client area to the pixel: no gap is left and nothing runs past the
  // edge.
  EXPECT_EQ(ColumnWidth(0) + ColumnWidth(1) + ColumnWidth(2), client.right);
  const int64_t ex = PlatformSendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_EQ(ex & (LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER), LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
}

TEST_F(ListViewColumns, ItemTextsAreCutAndTheSelectionIsTheFirstSelectedItem) {
  InitListViewColumns(&page, kItemListId, kColumns, 3);
  // An empty list has no selected item, and -1 keeps that apart from item 0.
  EXPECT_EQ(GetListViewSelection(&page), -1);
  for (int i = 0; i < 3; ++i) AppendListViewItem(&page, kItemListId, u"1", -1, i, 0);
  const std::u16string longText(20000, u'n');
  LListViewItem it;
  // The item index travels in wparam, so the structure needs just the column and the text. Column
  // 1 of item 1 gets 20000 characters, while its column 0 holds "1"; the length read back shows
  // which cell was read and that it was cut at kListItemTextMax.
  it.subItem = 1;
  it.text = const_cast<char16_t*>(longText.c_str());
  PlatformSendMessage(list, LVM_SETITEMTEXTW, 1, reinterpret_cast<int64_t>(&it));
  std::u16string read;
  GetListViewItemText(&page, 1, &read);
  EXPECT_EQ(read.size(), static_cast<size_t>(kListItemTextMax));
  LListViewItem select;
  select.stateMask = select.state = LVIS_SELECTED;
  // Item 2 is selected before item 1. The expected answer 1 is thus the lowest selected index, not
  // the item that was selected first.
  PlatformSendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<int64_t>(&select));
  PlatformSendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<int64_t>(&select));
  EXPECT_EQ(GetListViewSelection(&page), 1);
}

TEST_F(ListViewColumns, SelectFirstComboEntriesResetsTheThreeOptionCombos) {
  // A second entry is needed so that index 1 can be chosen; starting from 1 makes the reset to 0
  // visible.
  for (int32_t id : {10001, 10003, 10005}) {
    AddComboBoxString(&page, id, u"a");
    AddComboBoxString(&page, id, u"b");
    PlatformSendDlgItemMessage(page.hwnd, id, CB_SETCURSEL, 1, 0);
  }
  SelectFirstComboEntries(&page);
  for (int32_t id : {10001, 10003, 10005}) EXPECT_EQ(PlatformSendDlgItemMessage(page.hwnd, id, CB_GETCURSEL, 0, 0), 0);
}

}  // namespace
