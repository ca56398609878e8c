/*
 * Checks natural text order, sorting by column clicks and hover reports. A small list and header,
 * whose window procedures work on two global vectors, let the tests read row order and header
 * arrows directly; one test repeats the sorting on the platform's list view. Clicks and hot
 * tracking are sent as WM_NOTIFY to the parent dialog, whose window object hands them to whatever
 * is attached for that list id. SetUp refills the vectors, so the order left by one test does not
 * reach the next.
 */
#include "ui/window/ListViewHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "ui/window/WindowBase.h"

namespace {

// A small report list standing in for the list view: rows of texts with a
// param, sorted by LVM_SORTITEMSEX, and a header child keeping each
// column's format.
struct LSorterRow {
  std::vector<std::u16string> texts;
  int64_t param = 0;
};
// Window procedures are plain functions with no object of their own, so the rows and column
// formats they serve are global. The tests read them back without sending messages.
std::vector<LSorterRow> g_rows;
std::vector<int32_t> g_formats;

int64_t HeaderProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // The cast comes before the message is known; item is used just in the two cases where lparam
  // really points to a header item.
  auto* item = reinterpret_cast<LHeaderItem*>(lparam);
  switch (message) {
    case HDM_GETITEMCOUNT:
      return static_cast<int64_t>(g_formats.size());
    case HDM_GETITEMW:
      if (wparam >= g_formats.size()) return 0;
      item->format = g_formats[wparam];
      return 1;
    case HDM_SETITEMW:
      if (wparam >= g_formats.size()) return 0;
      // The format is stored when the mask asks for it, so a call that sets other header fields
      // does not wipe the arrow.
      if (item->mask & HDI_FORMAT) g_formats[wparam] = item->format;
      return 1;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

int64_t ListProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case LVM_GETHEADER:
      // The header is found as the first child of the list, so SetUp has to create it with the
      // list as its parent.
      return static_cast<int64_t>(PlatformGetWindow(w, GW_CHILD));
    case LVM_GETITEMW: {
      auto* item = reinterpret_cast<LListViewItem*>(lparam);
      // Row and column both come from the structure, not from wparam. An index out of range throws
      // from at() instead of reading past the vector.
      const LSorterRow& row = g_rows.at(static_cast<size_t>(item->item));
      const std::u16string& text = row.texts.at(static_cast<size_t>(item->subItem));
      // One place is kept for the terminating zero: a buffer of 64 takes at most 63 characters.
      // textMax has to be at least 1, since 0 would turn into a huge size.
      const size_t n = std::min(text.size(), static_cast<size_t>(item->textMax - 1));
      std::copy_n(text.begin(), n, item->text);
      item->text[n] = 0;
      // Filled in whatever the mask says, so a caller always gets the row's param.
      item->param = row.param;
      return 1;
    }
    case LVM_SORTITEMSEX: {
      // lparam carries the compare function and wparam the value handed through to it as third
      // argument. The first two arguments are row indices, which is how LVM_SORTITEMSEX differs
      // from the sort that passes item params.
      auto compare = reinterpret_cast<LListViewCompare>(lparam);
      // The indices are sorted, not the rows. The compare function may ask for texts by index
      // through LVM_GETITEMW while the sort runs, so g_rows has to keep its old order until the
      // sort is done; moving rows during it would make the indices point at other texts.
      std::vector<size_t> order(g_rows.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      // The stable sort leaves rows that compare equal in the order they had.
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compare(static_cast<int64_t>(a), static_cast<int64_t>(b), static_cast<int64_t>(wparam)) < 0;
      });
      std::vector<LSorterRow> sorted;
      for (size_t i : order) sorted.push_back(g_rows[i]);
      g_rows = sorted;
      return 1;
    }
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

// A dialog without items of its own, to which the list (id 90) and its header are added by hand.
// The id matters: attaching and notifying both refer to the list by it.
class ListViewHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [name, proc] : {std::pair{u"SorterTestList", &ListProc}, std::pair{u"SorterTestHeader", &HeaderProc}}) {
      LWindowClass wc;
      wc.name = name;
      wc.proc = proc;
      PlatformRegisterClass(wc);
    }
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 200, 100, u"Lists", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&window));
    ASSERT_NE(window.hwnd, 0u);
    list = PlatformCreateWindow(0, u"SorterTestList", u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, window.hwnd, 90,
                                nullptr);
    PlatformCreateWindow(0, u"SorterTestHeader", u"", WS_CHILD, 0, 0, 200, 20, list, 0, nullptr);
    // The params 1, 2, 3 tag the rows in their starting order, so a sorted order can be written as
    // three numbers. Column 0 sorts to 2, 1, 3 by number value, and so does column 1, by letter.
    g_rows = {{{u"clip 10", u"b"}, 1}, {{u"Clip 9", u"a"}, 2}, {{u"clip 100", u"c"}, 3}};
    g_formats = {0, 0};
  }
  void TearDown() override { PlatformDestroyWindow(window.hwnd); }
  // Plays the part of the list: the notification names the list and its id and goes to the parent
  // dialog.
  void ClickColumn(int32_t column) {
    LNotifyListView nm;
    nm.header = {list, 90, LVN_COLUMNCLICK};
    nm.subItem = column;
    PlatformSendMessage(window.hwnd, WM_NOTIFY, 90, reinterpret_cast<int64_t>(&nm));
  }
  std::vector<int64_t> Params() {
    std::vector<int64_t> params;
    for (const LSorterRow& r : g_rows) params.push_back(r.param);
    return params;
  }
  LWindow window;
  PlatformWindow list = 0;
};

TEST_F(ListViewHooks, NaturalOrderComparesNumbersByValueAndLettersWithoutCase) {
  EXPECT_LT(CompareTextsNaturally(u"clip 9", u"Clip 10"), 0);
  EXPECT_GT(CompareTextsNaturally(u"clip 100", u"clip 10"), 0);
  // Leading zeros and letter case carry no weight here, so the two texts are equal and not merely
  // close.
  EXPECT_EQ(CompareTextsNaturally(u"Take 007", u"take 7"), 0);
  EXPECT_LT(CompareTextsNaturally(u"abc", u"abcd"), 0);
  EXPECT_GT(CompareTextsNaturally(u"b", u"A"), 0);
}

TEST_F(ListViewHooks, ColumnClicksSortAscendingThenDescendingAndMarkTheHeader) {
  LListSorter sorter;
  ASSERT_TRUE(sorter.Attach(&window, 90));
  EXPECT_EQ(sorter.listWindow, list);
  // The sorter starts on column 0, ascending, so even the first click there counts as a repeat and
  // turns the direction: 100, 10, 9, or params 3, 1, 2.
  ClickColumn(0);
  EXPECT_FALSE(sorter.ascending) << "a click on the current column reverses it";
  EXPECT_EQ(Params(), (std::vector<int64_t>{3, 1, 2}));
  EXPECT_EQ(g_formats[0] & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTDOWN);
  ClickColumn(0);
  EXPECT_TRUE(sorter.ascending);
  EXPECT_EQ(Params(), (std::vector<int64_t>{2, 1, 3})) << "9 < 10 < 100";
  EXPECT_EQ(g_formats[0] & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTUP);

  // Column 1 ascending is a, b, c, which gives the same row order as before. The column number and
  // the arrows are what show that the switch took place.
  ClickColumn(1);
  EXPECT_EQ(sorter.sortColumn, 1);
  EXPECT_TRUE(sorter.ascending) << "another column keeps the direction";
  EXPECT_EQ(Params(), (std::vector<int64_t>{2, 1, 3}));
  EXPECT_EQ(g_formats[0] & (HDF_SORTUP | HDF_SORTDOWN), 0) << "the old column loses its arrow";
  EXPECT_EQ(g_formats[1] & HDF_SORTUP, HDF_SORTUP);

  // The style changes after Attach, so it has to be read at the time of the sort. The click still
  // reverses the rows to c, b, a; just the arrow is taken away.
  PlatformSetWindowLong(list, GWL_STYLE, PlatformGetWindowLong(list, GWL_STYLE) | LVS_NOSORTHEADER);
  ClickColumn(1);
  EXPECT_EQ(Params(), (std::vector<int64_t>{3, 1, 2}));
  EXPECT_EQ(g_formats[1] & (HDF_SORTUP | HDF_SORTDOWN), 0) << "no arrows on a header that does not sort";
}

// The same on the layer's own list view.
TEST_F(ListViewHooks, TheListViewSortsByTheClickedColumnBothWays) {
  // Id 91 keeps this list apart from the fixture's list 90 under the same parent, so the
  // notification reaches the sorter attached for 91.
  PlatformWindow real = PlatformCreateWindow(0, kListViewClassName, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0,
                                             200, 100, window.hwnd, 91, nullptr);
  ASSERT_NE(real, 0u);
  for (int32_t c = 0; c < 2; ++c) {
    LListViewColumn column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.text = const_cast<char16_t*>(c ? u"Kind" : u"Name");
    column.width = 80;
    PlatformSendMessage(real, LVM_INSERTCOLUMNW, static_cast<uint64_t>(c), reinterpret_cast<int64_t>(&column));
  }
  const char16_t* names[] = {u"take 12", u"Take 2", u"take 1"};
  for (int32_t i = 0; i < 3; ++i) {
    LListViewItem item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.item = i;
    item.text = const_cast<char16_t*>(names[i]);
    item.param = i;
    PlatformSendMessage(real, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
  }
  // Reads the texts in display order through the control itself, since its rows are not in g_rows.
  auto column0 = [&] {
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < 3; ++i) {
      char16_t buffer[64] = {};
      LListViewItem item;
      item.subItem = 0;
      item.text = buffer;
      item.textMax = 64;
      PlatformSendMessage(real, LVM_GETITEMTEXTW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&item));
      texts.push_back(buffer);
    }
    return texts;
  };
  // Keeps just the two arrow bits of column 0, so alignment or other format bits do not disturb
  // the comparison.
  auto arrow = [&] {
    LHeaderItem item;
    item.mask = HDI_FORMAT;
    auto header = static_cast<PlatformWindow>(PlatformSendMessage(real, LVM_GETHEADER, 0, 0));
    PlatformSendMessage(header, HDM_GETITEMW, 0, reinterpret_cast<int64_t>(&item));
    return item.format & (HDF_SORTUP | HDF_SORTDOWN);
  };
  LListSorter sorter;
  ASSERT_TRUE(sorter.Attach(&window, 91));
  // Sorting without a click keeps the starting direction, ascending. By value the order is 1, 2,
  // 12; comparing character by character would put "take 12" before "Take 2".
  sorter.Sort();
  EXPECT_EQ(column0(), (std::vector<std::u16string>{u"take 1", u"Take 2", u"take 12"}));
  EXPECT_EQ(arrow(), HDF_SORTUP);
  LNotifyListView click;
  click.header = {real, 91, LVN_COLUMNCLICK};
  click.subItem = 0;
  PlatformSendMessage(window.hwnd, WM_NOTIFY, 91, reinterpret_cast<int64_t>(&click));
  EXPECT_EQ(column0(), (std::vector<std::u16string>{u"take 12", u"Take 2", u"take 1"}));
  EXPECT_EQ(arrow(), HDF_SORTDOWN);
}

// Turns each call into a line of text, so a test can compare order and arguments in one step.
class HoverLog : public LListHoverHandler {
 public:
  void OnHoverNone(int32_t item, const void*) override { events.push_back("none " + std::to_string(item)); }
  void OnMouseLeave() override { events.push_back("leave"); }
  void OnHoverItem(int32_t item, int32_t subItem, LPoint point) override {
    events.push_back("item " + std::to_string(item) + "," + std::to_string(subItem) + " at " +
                     std::to_string(point.x) + "," + std::to_string(point.y));
  }
  std::vector<std::string> events;
};

int64_t g_laterNodeCalls = 0;
// Stands behind the hover handlers in the chain and counts the notifications that get that far.
int64_t LaterNode(LWindowBase*, LMessageArgs*, LMessageHandlerData*) {
  ++g_laterNodeCalls;
  return 0;
}

TEST_F(ListViewHooks, HoverTellsItemsNoneAndLeavingAndKeepsTheFirstProcedure) {
  // Read before the first attach. A second attach that saved the procedure it found would save the
  // hook itself, and forwarding to that would never reach the list's own code.
  const int64_t original = PlatformGetWindowLong(list, GWLP_WNDPROC);
  HoverLog first, second;
  ASSERT_TRUE(AttachListViewHover(&first, &window, 90));
  ASSERT_TRUE(AttachListViewHover(&second, &window, 90));
  EXPECT_EQ(PlatformGetProp(list, u"LVMhhOldWndProc"), original) << "attached twice, the first procedure is kept";
  // Added after both hover handlers so that it comes later in the chain; it would see nothing if
  // they swallowed the notification.
  window.AddMessageHandler(WM_NOTIFY, &LaterNode, 0, 0, 0);

  LNotifyListView nm;
  nm.header = {list, 90, LVN_HOTTRACK};
  nm.item = 4;
  nm.subItem = 1;
  nm.action = {30, 12};
  g_laterNodeCalls = 0;
  PlatformSendMessage(window.hwnd, WM_NOTIFY, 90, reinterpret_cast<int64_t>(&nm));
  // An item of -1 means that the pointer is over no row, so the same notification now ends in the
  // "none" callback.
  nm.item = -1;
  PlatformSendMessage(window.hwnd, WM_NOTIFY, 90, reinterpret_cast<int64_t>(&nm));
  EXPECT_EQ(first.events, (std::vector<std::string>{"item 4,1 at 30,12", "none -1"}));
  EXPECT_EQ(g_laterNodeCalls, 2) << "later handlers still see the notification";

  // This message goes to the list and not to its parent, so it can be seen just by replacing the
  // list's window procedure.
  PlatformSendMessage(list, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(second.events.back(), "leave") << "the last attached handler hears the pointer leave";
  EXPECT_EQ(PlatformSendMessage(list, LVM_GETHEADER, 0, 0), static_cast<int64_t>(PlatformGetWindow(list, GW_CHILD)))
      << "other messages reach the list's own procedure";
}

}  // namespace
