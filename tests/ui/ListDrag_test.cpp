/*
 * Drives a drag of list rows with hand-made dialog messages and checks where the drop lands, how
 * many rows the drag image shows and which callbacks fire. The fixture builds a dialog holding a
 * four-row report list under virtual time, then attaches a recording dragger to the dialog's
 * window object. The tests send LVN_BEGINDRAG, mouse moves and button releases to the dialog, not
 * to the list. Attaching comes after the list is filled, and teardown detaches before the dialog
 * is destroyed.
 */
#include "ui/control/ListDrag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemDialog.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/window/ListViewColumns.h"
#include "ui/window/WindowBase.h"

namespace {

// Keeps the callback names in call order and the index of the last drop. The start value -2 is no
// row, no count and not the usual -1, so a drop that never came cannot match an expected index.
class LRecordingDragger : public LListDragger {
 public:
  void OnBeginDrag(int32_t) override { seen.push_back("begin"); }
  void OnDrop(int32_t, int32_t index) override {
    seen.push_back("drop");
    dropped = index;
  }
  void OnDragEnd(int32_t, int32_t, int32_t) override { seen.push_back("end"); }
  std::vector<std::string> seen;
  int32_t dropped = -2;
};

class ListDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    static const LDialogTableItem items[] = {
        {kListViewClassName, kDragListId, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 10, 10, 200, 100}};
    dialog = item_dialog::MakeItemDialog(&window, items, 1, 240, 140);
    ASSERT_NE(dialog, 0u);
    list = PlatformGetDlgItem(dialog, kDragListId);
    const LListViewColumnSpec columns[] = {{u"Name", 20, 0, true}};
    InitListViewColumns(&window, kDragListId, columns, 1);
    for (int i = 0; i < 4; ++i) {
      // Items 0 to 3 read "Row 1" to "Row 4", so an index used in the tests is one less than the
      // number in the text.
      std::u16string text = u"Row " + std::u16string(1, static_cast<char16_t>(u'1' + i));
      LListViewItem item;
      item.mask = LVIF_TEXT;
      item.item = i;
      item.text = text.data();
      PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
    }
    dragger.Attach(&window);
  }
  void TearDown() override {
    dragger.Detach();
    PlatformDestroyWindow(dialog);
    PlatformStopVirtualTime();
  }
  // stateMask names the one bit to change, and the other rows are not touched. Two calls therefore
  // leave two rows selected.
  void Select(int32_t item) {
    LListViewItem state;
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    PlatformSendMessage(list, LVM_SETITEMSTATE, static_cast<uint64_t>(item), reinterpret_cast<int64_t>(&state));
  }
  LRect Row(int32_t item) {
    LRect r;
    // LVM_GETITEMRECT reads the wanted part from left on entry and then overwrites the rectangle
    // with list coordinates.
    r.left = LVIR_BOUNDS;
    PlatformSendMessage(list, LVM_GETITEMRECT, static_cast<uint64_t>(item), reinterpret_cast<int64_t>(&r));
    return r;
  }
  // A list point in dialog coordinates, as lparam.
  int64_t DialogPoint(int32_t x, int32_t y) {
    LPoint p{x, y};
    PlatformMapWindowPoints(list, dialog, &p, 1);
    // y goes in the high 16 bits and x in the low ones: x 20, y 30 gives 0x001E0014. The cast to
    // uint16_t stops a negative x from spreading its sign bits into y.
    return (int64_t{static_cast<uint16_t>(p.y)} << 16) | static_cast<uint16_t>(p.x);
  }
  void BeginDrag() {
    // The item is 1 whatever is selected, so the tests can tell the selection's part in starting a
    // drag from that of the notified row.
    LNotifyListView nm;
    nm.header = {list, static_cast<uint64_t>(kDragListId), LVN_BEGINDRAG};
    nm.item = 1;
    PlatformSendMessage(dialog, WM_NOTIFY, kDragListId, reinterpret_cast<int64_t>(&nm));
  }
  LWindow window;
  LRecordingDragger dragger;
  PlatformWindow dialog = 0, list = 0;
};

TEST_F(ListDrag, ReleasingOnTheLastRowsLowerHalfGivesTheCount) {
  Select(1);
  Select(2);
  BeginDrag();
  ASSERT_TRUE(dragger.Dragging());
  EXPECT_EQ(dragger.DragImageRows(), 2) << "both selected rows show";
  const LRect last = Row(3);
  // Two pixels above the bottom edge is in row 3's lower half, so the insert position is behind
  // it: 3 + 1 = 4, the row count.
  const int32_t y = last.bottom - 2;
  PlatformSendMessage(dialog, WM_MOUSEMOVE, 0, DialogPoint(20, y));
  PlatformSendMessage(dialog, WM_LBUTTONUP, 0, DialogPoint(20, y));
  EXPECT_FALSE(dragger.Dragging());
  EXPECT_EQ(dragger.dropped, 4);
  EXPECT_EQ(dragger.seen, (std::vector<std::string>{"begin", "drop", "end"}));
  // Below every row is the count too; on a row's upper half, that row.
  dragger.seen.clear();
  // A release ends the drag, so each pass begins a new one; rows 1 and 2 are still selected. No
  // move is sent here, so the index has to come from the release point itself.
  for (auto [y2, expected] : {std::pair{Row(3).bottom + 20, 4}, std::pair{Row(1).top + 2, 1}}) {
    BeginDrag();
    PlatformSendMessage(dialog, WM_LBUTTONUP, 0, DialogPoint(20, y2));
    EXPECT_EQ(dragger.dropped, expected) << y2;
  }
}

TEST_F(ListDrag, TheDarkInsertMarkIsOrangeAndNoSelectionNoDrag) {
  BeginDrag();
  EXPECT_FALSE(dragger.Dragging()) << "no selected row: no drag";
  Select(0);
  window.darkTheme = 1;
  BeginDrag();
  ASSERT_TRUE(dragger.Dragging());
  // Two pixels below the top edge is in row 2's upper half, so the mark belongs to row 2 and not
  // to row 3.
  PlatformSendMessage(dialog, WM_MOUSEMOVE, 0, DialogPoint(20, Row(2).top + 2));
  EXPECT_EQ(static_cast<uint32_t>(PlatformSendMessage(list, LVM_GETINSERTMARKCOLOR, 0, 0)), kDarkInsertMarkColour);
  LListViewInsertMark mark;
  PlatformSendMessage(list, LVM_GETINSERTMARK, 0, reinterpret_cast<int64_t>(&mark));
  EXPECT_EQ(mark.item, 2);
  dragger.Cancel();
  EXPECT_FALSE(dragger.Dragging());
  EXPECT_TRUE(std::find(dragger.seen.begin(), dragger.seen.end(), "drop") == dragger.seen.end()) << "cancel reports nothing";
}

}  // namespace
