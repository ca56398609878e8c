/*
 * Drives a list view control through window messages and checks both its answers and what it tells
 * its parent. The fixture's parent window has a procedure that writes notifications into an
 * LHeard, reached through g_heard, and Make puts the list inside that window. Notices are kept in
 * order of arrival, so a test clears them just before the step it wants to examine and then
 * compares the whole sequence. Custom draw stages are kept apart from the notices and arrive when
 * Pump lets the list paint.
 */
#include "platform/controls/ListView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/Header.h"
#include "platform/controls/StandardControls.h"

namespace {

// One notification flattened to plain numbers, so that whole sequences can be compared with ==.
// What a notice does not carry stays 0: LHeardNotice{NM_CLICK, 1} is a click on item 1 with
// nothing else set.
struct LHeardNotice {
  int32_t code = 0;
  int32_t item = 0;
  int32_t subItem = 0;
  uint32_t oldState = 0;
  uint32_t newState = 0;
  bool operator==(const LHeardNotice&) const = default;
};

struct LHeard {
  std::vector<LHeardNotice> notices;
  std::vector<uint32_t> stages;
  int32_t prepaints = 0;
  // The parent's answer to CDDS_PREPAINT. With the default the list draws by itself and does not
  // ask about single items.
  int64_t prepaintAnswer = CDRF_DODEFAULT;
  // No item has index -1, so nothing is skipped unless a test sets this.
  int32_t skipItem = -1;
  PlatformWindow from = 0;  // the window of the last click notice
};
// The window procedure is a plain function and finds the fixture's record through this pointer.
// While it is null, ParentProc hands everything to the default procedure.
LHeard* g_heard = nullptr;

int64_t ParentProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (!g_heard || message != WM_NOTIFY) return PlatformDefWindowProc(w, message, wparam, lparam);
  auto* h = reinterpret_cast<LNotifyHeader*>(lparam);
  // Custom draw returns before the notices are reached, so a repaint cannot disturb a test that
  // compares the exact notice sequence.
  if (h->code == NM_CUSTOMDRAW) {
    auto* cd = reinterpret_cast<LNotifyListViewCustomDraw*>(lparam);
    g_heard->stages.push_back(cd->draw.drawStage);
    if (cd->draw.drawStage == CDDS_PREPAINT) {
      ++g_heard->prepaints;
      return g_heard->prepaintAnswer;
    }
    if (cd->draw.drawStage == CDDS_ITEMPREPAINT && static_cast<int32_t>(cd->draw.itemSpec) == g_heard->skipItem)
      return CDRF_SKIPDEFAULT;
    // Asks for CDDS_ITEMPOSTPAINT after an item that is not skipped.
    return CDRF_NOTIFYPOSTPAINT;
  }
  LHeardNotice n{h->code};
  switch (h->code) {
    case LVN_ITEMCHANGED:
    case LVN_COLUMNCLICK:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM:
    case LVN_HOTTRACK:
    case LVN_BEGINDRAG: {
      auto* lv = reinterpret_cast<LNotifyListView*>(lparam);
      n = {h->code, lv->item, lv->subItem, lv->oldState, lv->newState};
      break;
    }
    case LVN_ENDSCROLL:
      // The scrolled distance in pixels is kept in subItem, because the record has no field for
      // it.
      n.subItem = reinterpret_cast<LNotifyListViewScroll*>(lparam)->dy;
      break;
    case NM_CLICK:
    case NM_RCLICK:
      // The type behind lparam depends on the sender, so the sender must be known before the cast.
      // Asked for its header, the list answers with a handle and the header with 0, which tells
      // the two apart.
      g_heard->from = h->from;
      // From the header the record names the title, from the list the item.
      n.item = h->from == w ? 0
               : PlatformSendMessage(h->from, LVM_GETHEADER, 0, 0) == 0
                   ? static_cast<int32_t>(reinterpret_cast<LNotifyMouse*>(lparam)->itemSpec)
                   : reinterpret_cast<LNotifyItemActivate*>(lparam)->item;
      break;
    // Other codes are dropped unrecorded, so the sequences hold just the kinds listed above.
    default:
      return 0;
  }
  g_heard->notices.push_back(n);
  return 0;
}

using Notices = std::vector<LHeardNotice>;

// SetUp makes the parent, but the list waits for Make because each test picks its own styles. The
// helpers that go through Send need the list, so Make has to come first.
class ListView : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"ListViewTestParent";
    wc.proc = &ParentProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    // Set before the window is created and cleared after it is destroyed, so notices sent at
    // either end still have a record to go to.
    g_heard = &heard;
    parent = PlatformCreateWindow(0, u"ListViewTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, 0, 0,
                                  nullptr);
  }
  void TearDown() override {
    PlatformDestroyWindow(parent);
    g_heard = nullptr;
  }
  // A 300 x 200 list with two columns "Name" (150) and "Size" (100).
  void Make(uint32_t style, uint32_t exStyle = 0) {
    list = PlatformCreateWindow(0, kListViewClassName, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, parent, 7,
                                nullptr);
    // A mask of 0 in wparam means that all bits of exStyle apply.
    Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle);
    Column(0, u"Name", 150);
    Column(1, u"Size", 100);
  }
  void Column(int32_t at, const char16_t* text, int32_t width) {
    LListViewColumn c;
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.text = const_cast<char16_t*>(text);
    c.width = width;
    Send(LVM_INSERTCOLUMNW, at, reinterpret_cast<int64_t>(&c));
  }
  // Appends by using the current count as the index: the first item goes to 0, the next to 1.
  // Inserting sets the text of column 0, so the size follows in a second message, addressed to the
  // index the list gave back.
  int32_t Add(const std::u16string& name, const std::u16string& size = u"", int64_t param = 0, int32_t group = 0) {
    LListViewItem it;
    // Without a group the flag is left out, so the item is inserted with no word about groups at
    // all.
    it.mask = LVIF_TEXT | LVIF_PARAM | (group ? LVIF_GROUPID : 0);
    it.item = static_cast<int32_t>(Send(LVM_GETITEMCOUNT, 0, 0));
    it.text = const_cast<char16_t*>(name.c_str());
    it.param = param;
    it.groupId = group;
    const auto at = static_cast<int32_t>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&it)));
    LListViewItem sub;
    sub.subItem = 1;
    sub.text = const_cast<char16_t*>(size.c_str());
    Send(LVM_SETITEMTEXTW, at, reinterpret_cast<int64_t>(&sub));
    return at;
  }
  // The list writes into the stack buffer, whose 64 units include the terminator. Returning copies
  // the text into a string before the buffer goes away.
  std::u16string Text(int32_t item, int32_t sub = 0) {
    char16_t buffer[64];
    LListViewItem it;
    it.subItem = sub;
    it.text = buffer;
    it.textMax = 64;
    Send(LVM_GETITEMTEXTW, item, reinterpret_cast<int64_t>(&it));
    return buffer;
  }
  LRect Rect(int32_t item, int32_t code = LVIR_BOUNDS) {
    LRect r;
    // The record works both ways: left says which part is wanted, and the answer then overwrites
    // it with the rectangle.
    r.left = code;
    Send(LVM_GETITEMRECT, item, reinterpret_cast<int64_t>(&r));
    return r;
  }
  // Dispatches what is queued and returns without waiting, which gives pending paints their turn.
  void Pump() {
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  }
  // Pumps even when RODUVIDO_SHOTS is unset, so a run goes through the same messages with or
  // without pictures.
  void Shot(const char* name) {
    Pump();
    if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
      PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/" + name).c_str());
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(list, m, w, l); }
  // Packs a point as mouse messages carry it, y above the low 16 bits: (40, 190) becomes 190 *
  // 65536 + 40. The mask keeps a negative x from spilling into y.
  int64_t Pack(int32_t x, int32_t y) { return (int64_t{y} << 16) | (x & 0xFFFF); }

  LHeard heard;
  PlatformWindow parent = 0;
  PlatformWindow list = 0;
};

TEST_F(ListView, MovingTheSelectionTellsTheOldItemFirstThenTheNew) {
  Make(LVS_REPORT | LVS_SINGLESEL);
  for (const char16_t* n : {u"a", u"b", u"c"}) Add(n);
  EXPECT_EQ(heard.notices.size(), 3u);
  EXPECT_EQ(heard.notices[2], (LHeardNotice{LVN_INSERTITEM, 2}));
  heard.notices.clear();
  Send(WM_KEYDOWN, VK_DOWN, 0);  // nothing focused: the first item
  // The notices of the first key press are dropped, leaving the step from item 0 to item 1 for the
  // comparison.
  heard.notices.clear();
  Send(WM_KEYDOWN, VK_DOWN, 0);
  constexpr uint32_t kBoth = LVIS_SELECTED | LVIS_FOCUSED;
  EXPECT_EQ(heard.notices, (Notices{{LVN_ITEMCHANGED, 0, 0, kBoth, 0}, {LVN_ITEMCHANGED, 1, 0, 0, kBoth}}));
  // A search starting from -1 covers the whole list, item 0 included.
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED), 1);
  Send(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_FOCUSED), 2);
  Send(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(Send(LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED), 0);
  // A click on the second row's text selects it; on empty space, nothing.
  const LRect second = Rect(1);
  Send(WM_LBUTTONDOWN, 0, Pack(40, second.top + 5));
  Send(WM_LBUTTONUP, 0, Pack(40, second.top + 5));
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(heard.notices.back(), (LHeardNotice{NM_CLICK, 1}));
  // At y 190 the point is below the last of the three rows but still inside the 200 high list.
  Send(WM_LBUTTONDOWN, 0, Pack(40, 190));
  Send(WM_LBUTTONUP, 0, Pack(40, 190));
  EXPECT_EQ(Send(LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ListView, SpaceAndTheBoxToggleTheCheckStateImage) {
  Make(LVS_REPORT, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  Add(u"first");
  Add(u"second");
  EXPECT_EQ(Send(LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), IndexToStateImageMask(1)) << "unchecked";
  // Space works on the focused item, so the first one gets the focus before the notices are
  // cleared.
  Send(WM_KEYDOWN, VK_DOWN, 0);
  heard.notices.clear();
  Send(WM_KEYDOWN, VK_SPACE, 0);
  // One notice and no more: the toggle changes the state image and leaves selection and focus
  // alone.
  ASSERT_EQ(heard.notices.size(), 1u);
  EXPECT_EQ(heard.notices[0].oldState & LVIS_STATEIMAGEMASK, IndexToStateImageMask(1));
  EXPECT_EQ(heard.notices[0].newState & LVIS_STATEIMAGEMASK, IndexToStateImageMask(2));
  // A click in the second row's box checks it without selecting it.
  const LRect r = Rect(1);
  LListViewHitTest hit;
  hit.point = {8, (r.top + r.bottom) / 2};
  EXPECT_EQ(Send(LVM_HITTEST, 0, reinterpret_cast<int64_t>(&hit)), 1);
  EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
  Send(WM_LBUTTONDOWN, 0, Pack(hit.point.x, hit.point.y));
  Send(WM_LBUTTONUP, 0, Pack(hit.point.x, hit.point.y));
  // The mask also asks for the selected bit, so equality with the bare image value proves that the
  // row is not selected.
  EXPECT_EQ(Send(LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK | LVIS_SELECTED), IndexToStateImageMask(2));
  // x 220 is in the Size column, which runs from 150 to 250 and is empty here. It counts as a hit
  // because of LVS_EX_FULLROWSELECT.
  hit.point = {220, hit.point.y};
  EXPECT_EQ(Send(LVM_HITTEST, 0, reinterpret_cast<int64_t>(&hit)), 1) << "full rows are hit beyond the columns' text";
  Shot("listview-checks.png");
}

TEST_F(ListView, AListFilledWithRedrawOffPaintsOnce) {
  Make(LVS_REPORT);
  // The new list's first paint is flushed out before the counter is reset, or it would be counted
  // below.
  Pump();
  heard.prepaints = 0;
  Send(WM_SETREDRAW, 0, 0);
  for (int i = 0; i < 50; ++i) {
    Add(u"row " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    // Pumping after each insertion offers fifty chances to paint. A count of 0 therefore shows
    // that redraw is really held back, not that paints were merged.
    Pump();
  }
  EXPECT_EQ(heard.prepaints, 0);
  Send(WM_SETREDRAW, 1, 0);
  Pump();
  EXPECT_EQ(heard.prepaints, 1);
}

TEST_F(ListView, CustomDrawAsksForEachStageAndMaySkipAnItem) {
  Make(LVS_REPORT);
  Add(u"one");
  Add(u"two");
  Pump();
  heard.stages.clear();
  // The first flag makes the list ask about each item, the second asks for the closing
  // CDDS_POSTPAINT of the whole list.
  heard.prepaintAnswer = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
  heard.skipItem = 1;
  PlatformInvalidateRect(list, nullptr, true);
  Pump();
  // Item 0 gives a stage before and one after. Item 1 is skipped at its first stage and so gets no
  // second one.
  EXPECT_EQ(heard.stages, (std::vector<uint32_t>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT,
                                                  CDDS_ITEMPREPAINT, CDDS_POSTPAINT}));
}

// LVM_SORTITEMSEX passes item indexes rather than the items' params, so the texts can be read from
// the list while it sorts. The context is the address of the list's handle, which must stay valid
// until the sort message returns.
int32_t CompareBySizeText(int64_t a, int64_t b, int64_t context) {
  auto* list = reinterpret_cast<PlatformWindow*>(context);
  char16_t ta[16], tb[16];
  LListViewItem it;
  it.subItem = 1;
  it.textMax = 16;
  it.text = ta;
  PlatformSendMessage(*list, LVM_GETITEMTEXTW, static_cast<uint64_t>(a), reinterpret_cast<int64_t>(&it));
  it.text = tb;
  PlatformSendMessage(*list, LVM_GETITEMTEXTW, static_cast<uint64_t>(b), reinterpret_cast<int64_t>(&it));
  // Compares character codes, not numbers. That is enough for single digits, but "10" would come
  // before "2".
  return std::u16string(ta).compare(tb);
}

TEST_F(ListView, SortingKeepsEqualItemsInOrderAndTheSelectionOnItsItem) {
  Make(LVS_REPORT);
  Add(u"d", u"2", 40);
  Add(u"a", u"1", 10);
  Add(u"c", u"2", 30);
  Add(u"b", u"1", 20);
  LListViewItem sel;
  sel.state = sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  Send(LVM_SETITEMSTATE, 2, reinterpret_cast<int64_t>(&sel));  // "c"
  ASSERT_EQ(Send(LVM_SORTITEMSEX, reinterpret_cast<uint64_t>(&list), reinterpret_cast<int64_t>(&CompareBySizeText)), 1);
  // The sizes of d, a, c, b are 2, 1, 2, 1. The two 1s come first in their old order, a then b,
  // followed by d and c.
  EXPECT_EQ(Text(0) + Text(1) + Text(2) + Text(3), u"abdc");
  // The selected "c" went from index 2 to 3 and took its state along.
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED), 3);
  LListViewFindInfo find;
  find.flags = LVFI_PARAM;
  find.param = 40;
  EXPECT_EQ(Send(LVM_FINDITEMW, static_cast<uint64_t>(-1), reinterpret_cast<int64_t>(&find)), 2);
  find.flags = LVFI_STRING;
  find.text = u"B";
  EXPECT_EQ(Send(LVM_FINDITEMW, static_cast<uint64_t>(-1), reinterpret_cast<int64_t>(&find)), 1) << "any case";
  EXPECT_EQ(Send(LVM_FINDITEMW, 1, reinterpret_cast<int64_t>(&find)), -1) << "searches after the start";
  // With wrapping the search runs from index 2 to the end and then from the top, so it comes back
  // to the item it started from.
  find.flags = LVFI_STRING | LVFI_WRAP;
  EXPECT_EQ(Send(LVM_FINDITEMW, 1, reinterpret_cast<int64_t>(&find)), 1);
  heard.notices.clear();
  EXPECT_EQ(Send(LVM_DELETEITEM, 0, 0), 1);
  // The selected item moves up from 3 to 2 when item 0 goes, yet no LVN_ITEMCHANGED is sent for
  // the shift.
  EXPECT_EQ(heard.notices, (Notices{{LVN_DELETEITEM, 0}}));
  EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED), 2);
}

TEST_F(ListView, AHeaderClickIsAColumnClickAndTheHeaderKeepsSortMarks) {
  Make(LVS_REPORT);
  auto header = static_cast<PlatformWindow>(Send(LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, 0u);
  LRect size;
  PlatformSendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<int64_t>(&size));
  EXPECT_EQ(size.left, 150);
  EXPECT_EQ(size.right, 250);
  PlatformSendMessage(header, WM_LBUTTONDOWN, 0, Pack(200, 10));
  PlatformSendMessage(header, WM_LBUTTONUP, 0, Pack(200, 10));
  // The item is -1 because a title belongs to no row; the column is in subItem.
  EXPECT_EQ(heard.notices, (Notices{{LVN_COLUMNCLICK, -1, 1}}));
  heard.notices.clear();
  // Reset so that a sender left from an earlier click cannot satisfy the check below.
  heard.from = 0;
  PlatformSendMessage(header, WM_RBUTTONUP, 0, Pack(20, 10));
  EXPECT_EQ(heard.notices, (Notices{{NM_RCLICK, 0}})) << "a right click on the titles reaches the list's parent";
  EXPECT_EQ(heard.from, header) << "from the header itself";
  heard.notices.clear();
  LHeaderItem item;
  item.mask = HDI_FORMAT;
  item.format = HDF_STRING | HDF_SORTDOWN;
  PlatformSendMessage(header, HDM_SETITEMW, 1, reinterpret_cast<int64_t>(&item));
  LHeaderItem back;
  back.mask = HDI_FORMAT;
  ASSERT_EQ(PlatformSendMessage(header, HDM_GETITEMW, 1, reinterpret_cast<int64_t>(&back)), 1);
  EXPECT_EQ(back.format & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTDOWN);
  // Dragging the first divider widens the first column and moves the second.
  PlatformSendMessage(header, WM_LBUTTONDOWN, 0, Pack(149, 10));
  // The press at 149 is one pixel short of the divider at 150. The width grows by the distance
  // dragged, 150 + 30 = 180, and does not jump to the pointer's 179.
  PlatformSendMessage(header, WM_MOUSEMOVE, 0, Pack(179, 10));
  PlatformSendMessage(header, WM_LBUTTONUP, 0, Pack(179, 10));
  EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 0, 0), 180);
  Add(u"x", u"y");
  LRect cell;
  // On the way in, top holds the column and left the wanted part; the answer overwrites both.
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  Send(LVM_GETSUBITEMRECT, 0, reinterpret_cast<int64_t>(&cell));
  EXPECT_EQ(cell.left, 180);
  Shot("listview-header.png");
}

TEST_F(ListView, ScrollingByRowsAndKeepingItemsInView) {
  Make(LVS_REPORT);
  for (int i = 0; i < 40; ++i) Add(u"item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
  const int32_t page = static_cast<int32_t>(Send(LVM_GETCOUNTPERPAGE, 0, 0));
  // Counts whole rows in the space left under the header; a row cut off at the bottom is not
  // included.
  EXPECT_EQ(page, (200 - kHeaderHeight) / kListRowHeight);
  heard.notices.clear();
  Send(LVM_SCROLL, 0, 3 * kListRowHeight);
  EXPECT_EQ(Send(LVM_GETTOPINDEX, 0, 0), 3);
  EXPECT_EQ(heard.notices, (Notices{{LVN_ENDSCROLL, 0, 3 * kListRowHeight}}));
  EXPECT_EQ(Rect(3).top, kHeaderHeight);
  Send(LVM_ENSUREVISIBLE, 30, 0);
  // The list scrolls just far enough to make item 30 the last whole row. If a page held 8 rows,
  // the top would be 30 - 8 + 1 = 23.
  EXPECT_EQ(Send(LVM_GETTOPINDEX, 0, 0), 30 - page + 1);
  LPoint origin;
  Send(LVM_GETORIGIN, 0, reinterpret_cast<int64_t>(&origin));
  EXPECT_EQ(origin.y, (30 - page + 1) * kListRowHeight);
  Send(LVM_SCROLL, 0, -10000);
  EXPECT_EQ(Send(LVM_GETTOPINDEX, 0, 0), 0) << "clamped at the top";
  // The -1 proposes no size. The answer has the width in the low 16 bits, here both columns (150 +
  // 100), and the height above them.
  const int64_t approx = Send(LVM_APPROXIMATEVIEWRECT, 10, -1);
  EXPECT_EQ(approx & 0xFFFF, 250);
  EXPECT_EQ(approx >> 16, kHeaderHeight + 10 * kListRowHeight);
}

TEST_F(ListView, GroupsShowTheirTitlesAndOnlyTheirItems) {
  Make(LVS_REPORT);
  LListViewGroup g;
  g.mask = LVGF_GROUPID | LVGF_HEADER;
  for (int32_t id : {1, 2}) {
    std::u16string title = id == 1 ? u"Video" : u"Audio";
    g.groupId = id;
    g.header = title.data();
    EXPECT_EQ(Send(LVM_INSERTGROUP, static_cast<uint64_t>(-1), reinterpret_cast<int64_t>(&g)), id - 1);
  }
  Add(u"clip.mp4", u"", 0, 1);
  Add(u"song.mp3", u"", 0, 2);
  Add(u"take.mov", u"", 0, 1);
  EXPECT_EQ(Send(LVM_ENABLEGROUPVIEW, 1, 0), 1);
  EXPECT_EQ(Send(LVM_ISGROUPVIEWENABLED, 0, 0), 1);
  // Rows: Video, clip, take, Audio, song.
  EXPECT_EQ(Rect(0).top, kHeaderHeight + kListRowHeight);
  // Item indexes follow insertion, rows follow groups. Counting rows from 0, Video is row 0, item
  // 0 row 1, item 2 row 2, Audio row 3 and item 1 row 4.
  EXPECT_EQ(Rect(2).top, kHeaderHeight + 2 * kListRowHeight);
  EXPECT_EQ(Rect(1).top, kHeaderHeight + 4 * kListRowHeight);
  LListViewHitTest hit;
  hit.point = {20, kHeaderHeight + 5};
  EXPECT_EQ(Send(LVM_HITTEST, 0, reinterpret_cast<int64_t>(&hit)), -1) << "a group title is no item";
  LListViewItem it;
  it.mask = LVIF_GROUPID;
  it.item = 1;
  Send(LVM_GETITEMW, 0, reinterpret_cast<int64_t>(&it));
  EXPECT_EQ(it.groupId, 2);
  Shot("listview-groups.png");
}

TEST_F(ListView, IconViewLaysItemsInCellsAndDragsStartPastTheThreshold) {
  Make(LVS_ICON);
  for (const char16_t* n : {u"one", u"two", u"three", u"four", u"five"}) Add(n);
  // Whole cells that fit in the 300 wide list. Counting from 0, the item with this index is the
  // first on the second line.
  const int32_t perLine = 300 / kListIconCellWidth;
  EXPECT_EQ(Rect(perLine).left, 0);
  EXPECT_EQ(Rect(perLine).top, kListIconCellHeight);
  EXPECT_EQ(Send(LVM_GETITEMSPACING, 0, 0), (int64_t{kListIconCellHeight} << 16) | kListIconCellWidth);
  const int64_t approx = Send(LVM_APPROXIMATEVIEWRECT, static_cast<uint64_t>(-1), -1);
  EXPECT_EQ(approx & 0xFFFF, perLine * kListIconCellWidth);
  EXPECT_EQ(approx >> 16, 2 * kListIconCellHeight);
  LListViewInsertMark mark;
  mark.item = 1;
  mark.flags = LVIM_AFTER;
  Send(LVM_SETINSERTMARK, 0, reinterpret_cast<int64_t>(&mark));
  LRect markRect;
  ASSERT_EQ(Send(LVM_GETINSERTMARKRECT, 0, reinterpret_cast<int64_t>(&markRect)), 1);
  // The mark after item 1 sits on the right edge of the second cell, one pixel before the third
  // begins.
  EXPECT_EQ(markRect.left, 2 * kListIconCellWidth - 1);
  heard.notices.clear();
  Send(WM_LBUTTONDOWN, 0, Pack(30, 20));
  Send(WM_MOUSEMOVE, 0, Pack(32, 21));
  EXPECT_TRUE(heard.notices.empty() || heard.notices.back().code != LVN_BEGINDRAG) << "within the threshold";
  Send(WM_MOUSEMOVE, 0, Pack(60, 40));
  Send(WM_LBUTTONUP, 0, Pack(60, 40));
  ASSERT_FALSE(heard.notices.empty());
  // The drag's notice is still the last one after the button is released, so a drag does not also
  // end in NM_CLICK.
  EXPECT_EQ(heard.notices.back(), (LHeardNotice{LVN_BEGINDRAG, 0}));
  Shot("listview-icons.png");
}

}  // namespace
