// Dark report lists and trees with their companion bars, in a dark dialog
// run from a table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TreeView.h"
#include "ui/dark/DarkCompanionBars.h"
#include "ui/dark/DarkListView.h"
#include "ui/dark/DarkScrollBar.h"
#include "ui/dark/DarkTreeView.h"
#include "ui/window/WindowBase.h"

namespace {

// A companion bar is looked up in the dialog as one of these ids plus kVerticalCompanionOffset or
// kHorizontalCompanionOffset, so an id added here must not equal any of those sums.
constexpr int32_t kList = 40;
constexpr int32_t kTree = 50;
constexpr int32_t kIcons = 60;

// Handles what is queued, including messages the handlers post meanwhile, and returns once the
// queue is empty, so it does not wait for new input.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

class LListTreeWindow : public LWindow {
 public:
  // The controls come from the dialog table, so they already exist here and can be found by id.
  // The report list takes a different call from the icon list although both are list views.
  void OnInitDialog() override {
    DarkThemeReportListView(this, kList);
    DarkThemeTreeView(this, kTree);
    DarkThemeListView(this, kIcons);
  }
};

// Counts the moves and sizes of a window.
int g_moves = 0;
// A subclass procedure that only watches: each message still goes on to PlatformDefSubclassProc,
// so the bar behaves as it would without it.
int64_t CountMoves(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t) {
  if (message == WM_WINDOWPOSCHANGED) {
    auto* pos = reinterpret_cast<const LWindowPos*>(lparam);
    // With both flags set the change was neither a move nor a size, for example only a show or a
    // z-order change, and is not counted. One flag alone, such as SWP_NOSIZE, still means a move
    // and counts.
    if (pos && (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) ++g_moves;
  }
  return PlatformDefSubclassProc(w, message, wparam, lparam);
}

// SetUp builds the dialog from a compiled table, and the theming happens in OnInitDialog during
// that creation, so every test starts with the companions installed and the controls empty.
// TearDown destroys the dialog while the window member is still alive.
class DarkListTree : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    const LDialogTableItem items[] = {
        {kListViewClassName, kList, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 5, 5, 150, 80},
        {kTreeViewClassName, kTree, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0,
         160, 5, 80, 80},
        {kListViewClassName, kIcons, u"", WS_CHILD | WS_VISIBLE | LVS_ICON, 0, 5, 90, 150, 60},
    };
    // The last value is the number of entries in items and has to change with that array.
    const LDialogTable table = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 250, 155, u"", 0, items, 3};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    // The address of the window member travels as the init parameter, which is how
    // WindowDialogProc is given the object for this dialog.
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
    list = PlatformGetDlgItem(dialog, kList);
    tree = PlatformGetDlgItem(dialog, kTree);
    icons = PlatformGetDlgItem(dialog, kIcons);
    static char16_t name[] = u"Name";
    LListViewColumn column;
    // A report list shows its rows in columns, so one must exist before rows are added. At 120
    // wide it leaves the horizontal companion unneeded until a test widens it.
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.text = name;
    column.width = 120;
    PlatformSendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<int64_t>(&column));
    Pump();
  }
  void TearDown() override {
    if (dialog) PlatformDestroyWindow(dialog);
    Pump();
  }
  // Indices start at 0 on every call, so a second batch goes in ahead of the first. The items
  // share one text, so the order does not show. A count of 0 adds nothing, which the first icon
  // case relies on.
  void AddIcons(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      std::u16string text = u"Clip";
      LListViewItem item;
      item.mask = LVIF_TEXT;
      item.item = i;
      item.text = text.data();
      PlatformSendMessage(icons, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
    }
  }
  void AddRows(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      // The letters wrap after 26 rows: row 0 is "Row A", row 25 is "Row Z" and row 26 is "Row A"
      // again.
      std::u16string text = u"Row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
      LListViewItem item;
      item.mask = LVIF_TEXT;
      item.item = i;
      item.text = text.data();
      PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
    }
  }
  // A strip reserved for a companion comes off the client area, so comparing this with the width
  // of the empty control tells whether one is reserved.
  int32_t ClientWidth(PlatformWindow w) {
    LRect c;
    PlatformGetClientRect(w, &c);
    return c.Width();
  }
  PlatformWindow Bar(int32_t id) { return PlatformGetDlgItem(dialog, id); }
  // Asks for an area as well as the shown state, so a bar left with no width or no height counts
  // as not laid out. It does not pump, so callers pump first where the layout may still be queued.
  bool Laid(PlatformWindow bar) {
    LRect r;
    PlatformGetWindowRect(bar, &r);
    return CompanionShown(bar) && r.Width() > 0 && r.Height() > 0;
  }
  // Takes coordinates on the dialog's surface and returns the colour without its top byte. Pending
  // painting is flushed before the capture. The point must lie inside the surface, as nothing
  // checks it.
  uint32_t Pixel(int32_t x, int32_t y) {
    PlatformUpdateWindow(dialog);
    Pump();
    int32_t w = 0, h = 0;
    PlatformWindowSurfaceSize(dialog, &w, &h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    PlatformCaptureWindow(dialog, reinterpret_cast<uint8_t*>(pixels.data()), w, h);
    // The capture is one run of rows: on a surface 400 wide, the point (10, 2) is entry 2 * 400 +
    // 10 = 810.
    return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
  }
  LListTreeWindow window;
  PlatformWindow dialog = 0, list = 0, tree = 0, icons = 0;
};

TEST_F(DarkListTree, AReportListShowsItsVerticalCompanionOnlyWhileRowsOverflow) {
  // Measured before any row exists, so this is the width with no strip taken off.
  const int32_t full = ClientWidth(list);
  PlatformWindow vbar = Bar(kList + kVerticalCompanionOffset);
  ASSERT_NE(vbar, 0u);
  const struct {
    int32_t rows;
    bool shown;
  } cases[] = {{1, false}, {2, false}, {20, true}};
  int32_t total = 0;
  for (const auto& c : cases) {
    // The cases give totals, not steps: 1, 2 and 20 rows are reached by adding 1, 1 and 18.
    AddRows(c.rows - total);
    total = c.rows;
    Pump();
    EXPECT_EQ(Laid(vbar), c.shown) << c.rows << " rows";
    EXPECT_EQ(ClientWidth(list), c.shown ? full - PlatformGetSystemMetrics(SM_CXVSCROLL) : full) << c.rows << " rows";
  }
  LRect bar, edge;
  PlatformGetWindowRect(vbar, &bar);
  PlatformGetWindowRect(list, &edge);
  EXPECT_EQ(bar.right, edge.right) << "over the list's right edge";
  EXPECT_EQ(bar.top, edge.top);
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(vbar, SB_CTL, &info));
  // The range counts rows from 0, so 20 rows end at 19. The page is the number of rows that fit,
  // which sets the thumb's share of the track.
  EXPECT_EQ(info.max, 19);
  EXPECT_EQ(static_cast<int64_t>(info.page), PlatformSendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  // Deleting back to one row parks it and gives the strip back.
  PlatformSendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  AddRows(1);
  Pump();
  EXPECT_FALSE(Laid(vbar));
  EXPECT_EQ(ClientWidth(list), full);
}

TEST_F(DarkListTree, AnIconListReservesNoStripWhileItsItemsFit) {
  const int32_t full = ClientWidth(icons);
  PlatformWindow bar = Bar(kIcons + kVerticalCompanionOffset);
  ASSERT_NE(bar, 0u);
  const struct {
    int32_t items;
    bool shown;
  } cases[] = {{0, false}, {2, false}, {60, true}};
  int32_t total = 0;
  for (const auto& c : cases) {
    AddIcons(c.items - total);
    total = c.items;
    Pump();
    EXPECT_EQ(Laid(bar), c.shown) << c.items << " items";
    // The predicate and the bar on screen must agree for every count, or the strip and the bar
    // would come apart.
    EXPECT_EQ(ListViewNeedsScrollBar(icons), c.shown) << c.items << " items";
    EXPECT_EQ(ClientWidth(icons), c.shown ? full - PlatformGetSystemMetrics(SM_CXVSCROLL) : full) << c.items;
  }
  // The wheel scrolls by the icon spacing, however small the turn.
  const int32_t spacing = static_cast<int32_t>((PlatformSendMessage(icons, LVM_GETITEMSPACING, 0, 0) >> 16) & 0xFFFF);
  // The turn is the signed high word of wparam. Casting -30 to 16 bits first gives 65506, which
  // keeps the sign out of the higher bits. It is a quarter of a 120 notch, yet the list is
  // expected to move one whole icon row.
  PlatformSendMessage(icons, WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-30)) << 16, 0);
  LPoint origin;
  PlatformSendMessage(icons, LVM_GETORIGIN, 0, reinterpret_cast<int64_t>(&origin));
  EXPECT_EQ(origin.y, spacing);
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(bar, SB_CTL, &info));
  EXPECT_EQ(info.pos, spacing);
  // Hiding parks the companion; showing lays it again.
  PlatformShowWindow(icons, SW_HIDE);
  // There is no Pump between hiding and this check, so the companion must be parked within the
  // show call itself.
  EXPECT_FALSE(Laid(bar));
  PlatformShowWindow(icons, SW_SHOW);
  EXPECT_TRUE(Laid(bar));
}

// Nothing is pumped in this test, so the counts cover only what happens inside the sends. Thirty
// rows must cost one move when redraw comes back, not one for each row.
TEST_F(DarkListTree, FillingBetweenRedrawOffAndOnMovesTheBarOnce) {
  PlatformWindow vbar = Bar(kList + kVerticalCompanionOffset);
  ASSERT_TRUE(PlatformSetWindowSubclass(vbar, &CountMoves, 1, 0));
  // The counter is a global, so it starts again here, after the subclass is in place and before
  // the fill.
  g_moves = 0;
  PlatformSendMessage(list, WM_SETREDRAW, 0, 0);
  AddRows(30);
  EXPECT_EQ(g_moves, 0) << "nothing moves while redraw is off";
  EXPECT_FALSE(Laid(vbar));
  PlatformSendMessage(list, WM_SETREDRAW, 1, 0);
  EXPECT_EQ(g_moves, 1);
  EXPECT_TRUE(Laid(vbar));
  PlatformRemoveWindowSubclass(vbar, &CountMoves, 1);
}

TEST_F(DarkListTree, TheCompanionScrollsTheListAndWideColumnsBringTheHorizontalBar) {
  AddRows(30);
  Pump();
  PlatformWindow vbar = Bar(kList + kVerticalCompanionOffset);
  // A scroll bar control reports to its parent with its own handle in lparam, so the message goes
  // to the dialog, which has to pass the scroll on to the list.
  PlatformSendMessage(dialog, WM_VSCROLL, SB_PAGEDOWN, static_cast<int64_t>(vbar));
  const auto page = PlatformSendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0);
  // Starting at row 0, one page down puts the row after the last fully visible one at the top, and
  // its index equals the page count.
  EXPECT_EQ(PlatformSendMessage(list, LVM_GETTOPINDEX, 0, 0), page);
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(vbar, SB_CTL, &info));
  EXPECT_EQ(info.pos, page) << "the bar follows the list";
  // The high word carries the thumb position and the low word the code. The position is absolute,
  // so the list goes back from a page down to row 3.
  PlatformSendMessage(dialog, WM_VSCROLL, (uint64_t{3} << 16) | SB_THUMBTRACK, static_cast<int64_t>(vbar));
  EXPECT_EQ(PlatformSendMessage(list, LVM_GETTOPINDEX, 0, 0), 3);
  PlatformWindow hbar = Bar(kList + kHorizontalCompanionOffset);
  EXPECT_FALSE(Laid(hbar));
  PlatformSendMessage(list, LVM_SETCOLUMNWIDTH, 0, 600);
  Pump();
  EXPECT_TRUE(Laid(hbar));
  LRect h, v;
  PlatformGetWindowRect(hbar, &h);
  PlatformGetWindowRect(vbar, &v);
  EXPECT_EQ(h.right, v.left) << "the horizontal bar stops at the vertical one";
  // Each bar ends where the other begins, which leaves a corner square that belongs to neither.
  EXPECT_EQ(v.bottom, h.top);
}

TEST_F(DarkListTree, AnUpwardSortShowsTheArrowCentredOverTheColumn) {
  auto header = static_cast<PlatformWindow>(PlatformSendMessage(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, 0u);
  LHeaderItem item;
  item.mask = HDI_FORMAT;
  // Setting the format replaces all its flags, so HDF_STRING is repeated beside the sort flag to
  // keep the column's text showing.
  item.format = HDF_STRING | HDF_SORTUP;
  PlatformSendMessage(header, HDM_SETITEMW, 0, reinterpret_cast<int64_t>(&item));
  PlatformInvalidateRect(header, nullptr, true);
  LRect r;
  PlatformSendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<int64_t>(&r));
  // For a column 120 wide starting at 0 the probe is at x = 60, and the later probe beside the
  // arrow is a quarter of the width further, at x = 90.
  LPoint at{r.left + r.Width() / 2, r.top + 3};
  PlatformMapWindowPoints(header, dialog, &at, 1);
  EXPECT_EQ(Pixel(at.x, at.y), 0xFFFFFFu) << "the arrow's point";
  EXPECT_NE(Pixel(at.x, at.y - 4), 0xFFFFFFu) << "above the point";
  EXPECT_NE(Pixel(at.x + r.Width() / 4, at.y), 0xFFFFFFu) << "beside the arrow";
}

// Returns the new item's handle, which can serve as the parent of a later call. TVI_ROOT as parent
// makes a top-level item.
LTreeItemHandle AddTreeItem(PlatformWindow tree, LTreeItemHandle parent, const char16_t* text) {
  std::u16string copy = text;
  LTreeInsert insert;
  insert.parent = parent;
  insert.item.mask = TVIF_TEXT;
  insert.item.text = copy.data();
  return static_cast<LTreeItemHandle>(PlatformSendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&insert)));
}

TEST_F(DarkListTree, ATreeShowsItsVerticalCompanionOnceAPageOverflows) {
  const int32_t full = ClientWidth(tree);
  PlatformWindow vbar = Bar(kTree + kVerticalCompanionOffset);
  ASSERT_NE(vbar, 0u);
  AddTreeItem(tree, TVI_ROOT, u"Only");
  Pump();
  EXPECT_FALSE(Laid(vbar));
  EXPECT_EQ(ClientWidth(tree), full);
  for (int i = 0; i < 30; ++i) AddTreeItem(tree, TVI_ROOT, u"More");
  Pump();
  EXPECT_TRUE(Laid(vbar));
  // The tree gives up two pixels less than the list does: with a scroll bar metric of 17 its
  // client area shrinks by 15.
  EXPECT_EQ(ClientWidth(tree), full - (PlatformGetSystemMetrics(SM_CXVSCROLL) - 2));
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(vbar, SB_CTL, &info));
  // One item and then thirty more make 31 visible lines, numbered 0 to 30.
  EXPECT_EQ(info.max, 30);
  // Dragging the companion's thumb scrolls the tree.
  PlatformSendMessage(dialog, WM_VSCROLL, (uint64_t{5} << 16) | SB_THUMBTRACK, static_cast<int64_t>(vbar));
  const auto first = static_cast<LTreeItemHandle>(PlatformSendMessage(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  LTreeItemHandle expected = static_cast<LTreeItemHandle>(PlatformSendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  // Five steps from the first root item reach the sixth, the line at position 5. The items are all
  // siblings, so siblings and lines match.
  for (int i = 0; i < 5; ++i)
    expected = static_cast<LTreeItemHandle>(PlatformSendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, expected));
  EXPECT_EQ(first, expected);
  ASSERT_TRUE(PlatformGetScrollInfo(vbar, SB_CTL, &info));
  EXPECT_EQ(info.pos, 5);
  // One notch down is three lines.
  PlatformSendMessage(tree, WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-120)) << 16, 0);
  ASSERT_TRUE(PlatformGetScrollInfo(vbar, SB_CTL, &info));
  EXPECT_EQ(info.pos, 8);
  // Clicks over the bar's strip fall through to the companion.
  LRect w;
  PlatformGetWindowRect(tree, &w);
  const int32_t midY = (w.top + w.bottom) / 2;
  // The first and third points share an x near the right edge but differ in the answer: on the
  // tree's top row the hit stays with the tree, so the x position alone does not decide it.
  const struct {
    int32_t x, y;
    int64_t hit;
  } points[] = {{w.right - 3, midY, HTTRANSPARENT}, {w.left + 5, midY, HTCLIENT}, {w.right - 3, w.top, HTCLIENT}};
  for (const auto& p : points) {
    // Screen coordinates are packed with y in the high word and x in the low one. Masking both
    // keeps a negative x from overwriting y.
    const int64_t lparam = (static_cast<int64_t>(p.y & 0xFFFF) << 16) | (p.x & 0xFFFF);
    EXPECT_EQ(PlatformSendMessage(tree, WM_NCHITTEST, 0, lparam), p.hit) << p.x << "," << p.y;
  }
}

TEST_F(DarkListTree, ATreeWithBothBarsHasADarkCorner) {
  for (int i = 0; i < 30; ++i) AddTreeItem(tree, TVI_ROOT, u"Item");
  Pump();
  // Content wider than the tree, as the tree reports it in its own bar.
  LScrollInfo wide;
  wide.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  wide.max = 400;
  wide.page = 60;
  PlatformSetScrollInfo(tree, SB_HORZ, wide, false);
  // The companion takes its range from the tree's own horizontal bar, so this sync has to follow
  // the call that sets it.
  SyncTreeScrollBar(tree, Bar(kTree + kHorizontalCompanionOffset), false);
  Pump();
  PlatformWindow hbar = Bar(kTree + kHorizontalCompanionOffset), vbar = Bar(kTree + kVerticalCompanionOffset);
  ASSERT_TRUE(Laid(hbar));
  ASSERT_TRUE(Laid(vbar));
  LRect w, h, v;
  PlatformGetWindowRect(tree, &w);
  PlatformGetWindowRect(hbar, &h);
  PlatformGetWindowRect(vbar, &v);
  EXPECT_EQ(h.right, v.left);
  EXPECT_EQ(v.bottom, h.top);
  LRect root;
  PlatformGetWindowRect(dialog, &root);
  const int32_t cx = PlatformGetSystemMetrics(SM_CXVSCROLL), cy = PlatformGetSystemMetrics(SM_CYHSCROLL);
  PlatformInvalidateRect(tree, nullptr, true);
  // The corner is a square of cx by cy at the tree's bottom right, and half of each lands in its
  // middle. Subtracting the dialog's origin turns screen positions into positions on its surface.
  EXPECT_EQ(Pixel(w.right - cx / 2 - root.left, w.bottom - cy / 2 - root.top), 0x4B4B4Bu) << "the corner";
  EXPECT_EQ(Pixel(w.right - cx - 6 - root.left, w.bottom - cy - 4 - root.top), 0x303030u) << "the field above the bar";
  // A look at both: DARK_LIST_TREE_PNG names the picture.
  if (const char* shot = std::getenv("DARK_LIST_TREE_PNG")) {
    AddRows(30);
    AddIcons(20);
    PlatformSendMessage(list, LVM_SETCOLUMNWIDTH, 0, 300);
    const auto first = static_cast<LTreeItemHandle>(PlatformSendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    AddTreeItem(tree, first, u"Child");
    PlatformSendMessage(tree, TVM_EXPAND, TVE_EXPAND, first);
    PlatformRedrawWindow(dialog, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    PlatformSaveWindowScreenshot(dialog, shot);
  }
}

}  // namespace
