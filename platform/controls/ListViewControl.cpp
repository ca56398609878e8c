// "SysListView32": items and their states, columns kept in step with the
// header, groups, sorting, finding, scrolling, and the notifications the
// parent hears about all of them.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/ListViewState.h"

namespace controls {
namespace {

// Runs a list control from its window messages: ListViewProc fetches the window's LListViewState
// and passes messages to helpers that read or edit it. Edits that alter the layout end in Changed,
// which marks the row list stale, clamps the scroll offsets and, while redraw is on, refreshes
// scroll bars, header and picture. Mouse and key input changes selection, focus and check marks
// through SetState, so the parent can refuse them. Notifications are sent synchronously, so the
// parent may send messages back while a helper is still running. The state exists from WM_NCCREATE
// to WM_NCDESTROY; without it messages get default handling.
constexpr int32_t kDragDistance = 4;
constexpr int32_t kWheelRows = 3;

uint64_t IdOf(PlatformWindow w) { return static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)); }

// Returns the parent's answer. With no parent the answer is 0, which SetState reads as consent and
// DeleteAll as a request for the per-item notices. Callers embed the header in a struct on their
// own stack, so the pointer is good only during the call.
int64_t SendNotify(PlatformWindow w, LNotifyHeader* header) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return 0;
  return PlatformSendMessage(parent, WM_NOTIFY, header->id, reinterpret_cast<int64_t>(header));
}

int64_t NotifyItem(PlatformWindow w, int32_t code, int32_t item, int32_t subItem = 0, uint32_t newState = 0,
                   uint32_t oldState = 0, uint32_t changed = 0, int64_t param = 0, LPoint action = {}) {
  LNotifyListView n;
  n.header = {w, IdOf(w), code};
  n.item = item;
  n.subItem = subItem;
  n.newState = newState;
  n.oldState = oldState;
  n.changed = changed;
  n.param = param;
  n.action = action;
  return SendNotify(w, &n.header);
}

void NotifyClick(PlatformWindow w, int32_t code, int32_t item, int32_t column, LPoint at) {
  LNotifyItemActivate n;
  n.header = {w, IdOf(w), code};
  n.item = item;
  n.subItem = column;
  n.action = at;
  SendNotify(w, &n.header);
}

// Does nothing while WM_SETREDRAW has drawing switched off; switching it on again repaints the
// whole window, so changes made in between are not lost.
void Invalidate(PlatformWindow w, const LListViewState& s) {
  if (s.redraw) PlatformInvalidateRect(w, nullptr, true);
}

int32_t Count(const LListViewState& s) { return static_cast<int32_t>(s.items.size()); }
// Takes 64 bits so that a message parameter can be tested before it is narrowed to an item index.
bool Valid(const LListViewState& s, int64_t i) { return i >= 0 && i < Count(s); }

int32_t PageRows(PlatformWindow w, const LListViewState& s) {
  LRect c;
  PlatformGetClientRect(w, &c);
  // Counts whole rows below the header; a partly visible last row is left out. A client 200 high
  // with a 20 pixel header and 17 pixel rows gives 180 / 17 = 10. A window shorter than its header
  // gives 0, so callers that step by a page raise it to 1.
  return std::max(0, (c.Height() - HeaderHeight(w, s)) / kListRowHeight);
}

int32_t CountPerPage(PlatformWindow w, const LListViewState& s) {
  if (IsReport(w)) return PageRows(w, s);
  LRect c;
  PlatformGetClientRect(w, &c);
  // Whole lines of icon cells times cells per line. At least one line is counted even when the
  // window is lower than a cell, and the inner max keeps a zero spacing from dividing by zero.
  return IconColumns(w, s) * std::max(1, c.Height() / std::max(1, s.iconSpacingY));
}

// The view's extent in pixels, before scrolling.
LPoint Extent(PlatformWindow w, LListViewState* s) {
  if (IsReport(w)) return {ColumnsWidth(*s), static_cast<int32_t>(Rows(s).size()) * kListRowHeight};
  const int32_t columns = IconColumns(w, *s);
  // Rounds up, so 10 items in 4 columns take (10 + 3) / 4 = 3 lines. IconColumns has to return at
  // least 1 for this division. An empty list has no lines but still counts as one cell wide.
  const int32_t lines = (Count(*s) + columns - 1) / columns;
  return {std::min(columns, std::max(Count(*s), 1)) * s->iconSpacingX, lines * s->iconSpacingY};
}

// The vertical bar counts rows in report view and pixels in icon view, while the horizontal bar is
// in pixels in both. The thumb handling in ListViewProc converts back by the same rule, so the two
// must change together.
void UpdateScrollBars(PlatformWindow w, LListViewState* s) {
  if (StyleOf(w) & LVS_NOSCROLL) return;
  LRect c;
  PlatformGetClientRect(w, &c);
  const LPoint extent = Extent(w, s);
  LScrollInfo v;
  v.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (IsReport(w)) {
    // The range end is inclusive, hence the minus 1. For 200 rows and a page of 10 the range is 0
    // to 199, and the system stops the thumb at 199 - 10 + 1 = 190, the same limit ClampScroll
    // puts on topRow.
    v.max = std::max(0, static_cast<int32_t>(Rows(s).size()) - 1);
    v.page = static_cast<uint32_t>(PageRows(w, *s));
    v.pos = s->topRow;
  } else {
    v.max = std::max(0, extent.y - 1);
    v.page = static_cast<uint32_t>(std::max(0, c.Height()));
    v.pos = s->scrollY;
  }
  PlatformSetScrollInfo(w, SB_VERT, v, s->redraw);
  LScrollInfo h;
  h.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  h.max = std::max(0, extent.x - 1);
  h.page = static_cast<uint32_t>(std::max(0, c.Width()));
  h.pos = s->scrollX;
  PlatformSetScrollInfo(w, SB_HORZ, h, s->redraw);
}

void PlaceHeader(PlatformWindow w, LListViewState* s) {
  if (!s->header) return;
  LRect c;
  PlatformGetClientRect(w, &c);
  const bool shown = IsReport(w) && !(StyleOf(w) & LVS_NOCOLUMNHEADER);
  // The header is hidden rather than destroyed, so column messages can go on updating it in icon
  // view.
  PlatformShowWindow(s->header, shown ? SW_SHOW : SW_HIDE);
  // The header slides left with the columns and grows by the same amount, so its right end still
  // reaches the client edge. With a client 300 wide, scrollX 50 and columns 320 wide it sits at
  // -50 with width 350 and ends at 300.
  PlatformMoveWindow(s->header, -s->scrollX, 0, std::max(c.Width() + s->scrollX, ColumnsWidth(*s)), kHeaderHeight,
                     true);
}

// Keeps the scroll offsets inside the view.
void ClampScroll(PlatformWindow w, LListViewState* s) {
  LRect c;
  PlatformGetClientRect(w, &c);
  const LPoint extent = Extent(w, s);
  const int32_t rows = static_cast<int32_t>(Rows(s).size());
  // The inner max turns the upper limit into 0 when everything fits, which also keeps the limits
  // in the order std::clamp requires. With 30 rows and a page of 10, topRow can be at most 20.
  s->topRow = std::clamp(s->topRow, 0, std::max(0, rows - PageRows(w, *s)));
  s->scrollX = std::clamp(s->scrollX, 0, std::max(0, extent.x - c.Width()));
  s->scrollY = std::clamp(s->scrollY, 0, std::max(0, extent.y - c.Height()));
}

void Changed(PlatformWindow w, LListViewState* s) {
  // Has to come before ClampScroll, which measures the view through Rows. While redraw is off the
  // offsets are still clamped, but scroll bars and header wait for WM_SETREDRAW to bring them up
  // to date.
  s->rowsStale = true;
  ClampScroll(w, s);
  if (!s->redraw) return;
  UpdateScrollBars(w, s);
  PlaceHeader(w, s);
  Invalidate(w, *s);
}

// Scrolls by pixels (report rows take whole rows); tells the parent.
void ScrollBy(PlatformWindow w, LListViewState* s, int32_t dx, int32_t dy) {
  // The old offsets serve twice: to skip the repaint when clamping swallowed the whole move, and
  // to report in LVN_ENDSCROLL the distance really moved. LVN_BEGINSCROLL carries the distance
  // asked for. Both notices go out even when nothing moves.
  const int32_t row = s->topRow, x = s->scrollX, y = s->scrollY;
  LNotifyListViewScroll n;
  n.header = {w, IdOf(w), LVN_BEGINSCROLL};
  n.dx = dx;
  n.dy = dy;
  SendNotify(w, &n.header);
  s->scrollX += dx;
  // The division drops any part of a row, so in report view a dy smaller than one row scrolls
  // nothing. If rows were 20 high, a dy of 50 would move 2 rows and LVN_ENDSCROLL would report 40.
  if (IsReport(w)) s->topRow += dy / kListRowHeight;
  else s->scrollY += dy;
  ClampScroll(w, s);
  if (row != s->topRow || x != s->scrollX || y != s->scrollY) {
    UpdateScrollBars(w, s);
    PlaceHeader(w, s);
    Invalidate(w, *s);
  }
  n.header.code = LVN_ENDSCROLL;
  n.dx = s->scrollX - x;
  n.dy = IsReport(w) ? (s->topRow - row) * kListRowHeight : s->scrollY - y;
  SendNotify(w, &n.header);
}

bool EnsureVisible(PlatformWindow w, LListViewState* s, int32_t item) {
  if (!Valid(*s, item)) return false;
  if (IsReport(w)) {
    // The row can differ from the item index because the row list can also hold group headings. A
    // negative row means the item has no place in the list at present, and nothing is scrolled.
    const int32_t row = RowOfItem(s, item);
    if (row < 0) return false;
    // Moves only as far as needed: an item above the view becomes the top row, one below becomes
    // the last full row. For row 25 with topRow 10 and a page of 10, the move is 25 - 10 + 1 - 10
    // = 6 rows, so rows 16 to 25 show. The minimum of 1 keeps this working in a very low window.
    const int32_t page = std::max(1, PageRows(w, *s));
    if (row < s->topRow) ScrollBy(w, s, 0, (row - s->topRow) * kListRowHeight);
    else if (row >= s->topRow + page) ScrollBy(w, s, 0, (row - page + 1 - s->topRow) * kListRowHeight);
    return true;
  }
  LRect r, c;
  ItemRect(w, s, item, LVIR_BOUNDS, &r);
  PlatformGetClientRect(w, &c);
  // The rectangle is in client coordinates, so a negative top is exactly the distance to scroll
  // up. Only the vertical offset is changed.
  if (r.top < 0) ScrollBy(w, s, 0, r.top);
  else if (r.bottom > c.bottom) ScrollBy(w, s, 0, r.bottom - c.bottom);
  return true;
}

// Changes the masked state bits of one item with its notifications; the
// parent can refuse at LVN_ITEMCHANGING.
bool SetState(PlatformWindow w, LListViewState* s, int32_t item, uint32_t state, uint32_t mask) {
  LListEntry& e = s->items[static_cast<size_t>(item)];
  const uint32_t old = e.state;
  // Bits outside the mask survive. An item that is selected and focused, given state 0 with mask
  // LVIS_SELECTED, stays focused. When nothing would change, the call succeeds without any
  // notification.
  const uint32_t next = (old & ~mask) | (state & mask);
  if (next == old) return true;
  // Asked before anything is written, so a refusal leaves the item, the focus index and the screen
  // as they were.
  if (NotifyItem(w, LVN_ITEMCHANGING, item, 0, next, old, LVIF_STATE, e.param) != 0) return false;
  e.state = next;
  // The focus index mirrors the LVIS_FOCUSED bit. Losing the bit resets the index only if it still
  // points at this item, so clearing an old item after a new one gained the focus does not wipe
  // out the new index.
  if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) s->focus = item;
  if (!(next & LVIS_FOCUSED) && s->focus == item) s->focus = -1;
  LRect r;
  if (s->redraw && ItemRect(w, s, item, LVIR_BOUNDS, &r)) PlatformInvalidateRect(w, &r, true);
  NotifyItem(w, LVN_ITEMCHANGED, item, 0, next, old, LVIF_STATE, e.param);
  return true;
}

// Moves the focus and the selection to one item: the old items lose their
// state first, then the new one gains it.
void SelectOnly(PlatformWindow w, LListViewState* s, int32_t item) {
  // An item of -1 matches nothing and so clears selection and focus everywhere, which is how a
  // click on empty space works; the selection mark is then left alone. Items with neither bit are
  // skipped. A refusal by the parent affects that one item only, and the loop goes on.
  for (int32_t i = 0; i < Count(*s); ++i)
    if (i != item && (s->items[static_cast<size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
      SetState(w, s, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (Valid(*s, item)) {
    SetState(w, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    s->selectionMark = item;
  }
}

void ToggleCheck(PlatformWindow w, LListViewState* s, int32_t item) {
  if (!(s->exStyle & LVS_EX_CHECKBOXES) || !Valid(*s, item)) return;
  // State image 1 is the empty box and 2 the checked one; any other value turns into 2. An invalid
  // index was filtered out above, so Key can pass the focus index even when it is -1.
  const uint32_t image = StateImageIndexOf(s->items[static_cast<size_t>(item)].state);
  SetState(w, s, item, IndexToStateImageMask(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void CopyText(const std::u16string& text, char16_t* out, int32_t max) {
  if (!out || max <= 0) return;
  // One place is kept for the terminator: with max 5, "Header" is copied as "Head" and a null.
  // With max 1 the result is an empty string. A null or zero-sized buffer is left untouched.
  const size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
}

bool GetItem(const LListViewState& s, LListViewItem* it) {
  if (!it || !Valid(s, it->item)) return false;
  const LListEntry& e = s.items[static_cast<size_t>(it->item)];
  if (it->mask & LVIF_TEXT) CopyText(TextOf(e, it->subItem), it->text, it->textMax);
  // Image, param, state, indent and group belong to the whole item, so a query for another column
  // fills in text at most and still succeeds.
  if (it->subItem != 0) return true;
  if (it->mask & LVIF_IMAGE) it->image = e.image;
  if (it->mask & LVIF_PARAM) it->param = e.param;
  if (it->mask & LVIF_STATE) it->state = e.state & it->stateMask;
  if (it->mask & LVIF_INDENT) it->indent = e.indent;
  if (it->mask & LVIF_GROUPID) it->groupId = e.groupId;
  return true;
}

void SetText(LListEntry* e, int32_t subItem, const char16_t* text) {
  if (subItem < 0) return;
  // Texts are stored only as far as the highest column set. Setting column 3 on an item with one
  // text grows the vector to 4 and leaves columns 1 and 2 empty. A null text stores an empty
  // string, and a negative column is ignored.
  if (e->texts.size() <= static_cast<size_t>(subItem)) e->texts.resize(static_cast<size_t>(subItem) + 1);
  e->texts[static_cast<size_t>(subItem)] = text ? text : u"";
}

bool SetItem(PlatformWindow w, LListViewState* s, const LListViewItem* it) {
  if (!it || !Valid(*s, it->item)) return false;
  LListEntry& e = s->items[static_cast<size_t>(it->item)];
  if (it->mask & LVIF_TEXT) SetText(&e, it->subItem, it->text);
  if (it->subItem == 0) {
    if (it->mask & LVIF_IMAGE) e.image = it->image;
    if (it->mask & LVIF_PARAM) e.param = it->param;
    if (it->mask & LVIF_INDENT) e.indent = it->indent;
    if (it->mask & LVIF_GROUPID) {
      e.groupId = it->groupId;
      // Set here already, because SetState below may ask for the item's rectangle, and that
      // depends on the row list after the change of group.
      s->rowsStale = true;
    }
    if ((it->mask & LVIF_STATE) && !SetState(w, s, it->item, it->state, it->stateMask)) return false;
  }
  Changed(w, s);
  return true;
}

// Where a sorted list puts a new text.
int32_t SortedPlace(PlatformWindow w, const LListViewState& s, const char16_t* text) {
  const bool down = (StyleOf(w) & LVS_SORTDESCENDING) != 0;
  const std::u16string t = text ? text : u"";
  // Scans for the first item that sorts after the new text, so equal texts stay in order of
  // insertion: "b" going into a, b, b, c lands at 3. The comparison is by code unit, which puts
  // "Z" before "a". It relies on the existing items being in order already.
  int32_t at = 0;
  while (at < Count(s)) {
    const std::u16string& other = TextOf(s.items[static_cast<size_t>(at)], 0);
    if (down ? other < t : t < other) break;
    ++at;
  }
  return at;
}

int32_t Insert(PlatformWindow w, LListViewState* s, const LListViewItem* it) {
  // Only whole items can be inserted; the texts of further columns are set afterwards through
  // SetItem or LVM_SETITEMTEXTW.
  if (!it || it->subItem != 0) return -1;
  LListEntry e;
  if (it->mask & LVIF_TEXT) SetText(&e, 0, it->text);
  if (it->mask & LVIF_IMAGE) e.image = it->image;
  if (it->mask & LVIF_PARAM) e.param = it->param;
  if (it->mask & LVIF_INDENT) e.indent = it->indent;
  if (it->mask & LVIF_GROUPID) e.groupId = it->groupId;
  if (it->mask & LVIF_STATE) e.state = it->state & it->stateMask;
  // With check boxes on, an item without a state image starts with the empty box. SetExStyle does
  // the same for items that exist when the style is switched on.
  if ((s->exStyle & LVS_EX_CHECKBOXES) && StateImageIndexOf(e.state) == 0) e.state |= IndexToStateImageMask(1);
  // Out-of-range positions are pulled in, so a very large index appends and a negative one inserts
  // at the front. A sort style then overrides the position asked for.
  int32_t at = std::clamp(it->item, 0, Count(*s));
  if (StyleOf(w) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) at = SortedPlace(w, *s, it->text);
  s->items.insert(s->items.begin() + at, std::move(e));
  // Stored indices at or after the new place move up by one, because the item that stood at that
  // place moves too: after an insertion at 3, a focus of 3 becomes 4. An index of -1 is below any
  // place and stays as it is.
  for (int32_t* index : {&s->focus, &s->selectionMark, &s->hot})
    if (*index >= at) ++*index;
  Changed(w, s);
  // Sent once the item is stored and the layout updated, so the parent can query or edit it at
  // this index from within the notification.
  NotifyItem(w, LVN_INSERTITEM, at, 0, 0, 0, 0, s->items[static_cast<size_t>(at)].param);
  return at;
}

bool Delete(PlatformWindow w, LListViewState* s, int64_t index) {
  if (!Valid(*s, index)) return false;
  const int32_t at = static_cast<int32_t>(index);
  // Sent before the erase, so the parent can still read the item and release whatever its param
  // refers to.
  NotifyItem(w, LVN_DELETEITEM, at, 0, 0, 0, 0, s->items[static_cast<size_t>(at)].param);
  if (!Valid(*s, at)) return false;  // the parent changed the list meanwhile
  s->items.erase(s->items.begin() + at);
  // Later indices move down by one and an index to the deleted item becomes -1. Deleting item 2
  // turns a focus of 2 into -1 and a hot item of 5 into 4. No neighbour inherits the focus, and
  // losing pressItem keeps MouseMove from starting a drag for a deleted item.
  for (int32_t* i : {&s->focus, &s->selectionMark, &s->hot, &s->pressItem}) {
    if (*i == at) *i = -1;
    else if (*i > at) --*i;
  }
  Changed(w, s);
  return true;
}

void DeleteAll(PlatformWindow w, LListViewState* s) {
  // An answer of 1 to LVN_DELETEALLITEMS spares the per-item notices.
  const bool quiet = NotifyItem(w, LVN_DELETEALLITEMS, -1) != 0;
  if (!quiet)
    for (int32_t i = 0; i < Count(*s); ++i)
      NotifyItem(w, LVN_DELETEITEM, i, 0, 0, 0, 0, s->items[static_cast<size_t>(i)].param);
  s->items.clear();
  // All four indices use -1 for none. They are reset along with the offsets before Changed runs,
  // so nothing points into the emptied list.
  s->focus = s->selectionMark = s->hot = s->pressItem = -1;
  s->topRow = s->scrollX = s->scrollY = 0;
  Changed(w, s);
}

// Puts the items in the order the comparison gives, keeping equal ones in
// place; the comparison sees (index, index) or (param, param).
bool Sort(PlatformWindow w, LListViewState* s, LListViewCompare compare, int64_t context, bool byIndex) {
  if (!compare) return false;
  // Only this list of indices is sorted; the entries stay where they are while the comparison
  // runs. That keeps the indices and params handed to the callback valid throughout. The callback
  // must order the items consistently, as std::stable_sort requires.
  std::vector<int32_t> order(s->items.size());
  std::iota(order.begin(), order.end(), 0);
  if (byIndex) {
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return compare(a, b, context) < 0; });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return compare(s->items[static_cast<size_t>(a)].param, s->items[static_cast<size_t>(b)].param, context) < 0;
    });
  }
  std::vector<LListEntry> sorted;
  sorted.reserve(order.size());
  // The inverse of order, used to carry the stored indices along. If order is {2, 0, 1}, old item
  // 2 is now first and placeOf is {1, 2, 0}, so a focus of 2 becomes 0. Selection and check bits
  // need no such step, since they travel inside the entries.
  std::vector<int32_t> placeOf(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(std::move(s->items[static_cast<size_t>(order[i])]));
    placeOf[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
  }
  s->items = std::move(sorted);
  for (int32_t* i : {&s->focus, &s->selectionMark, &s->hot})
    if (*i >= 0) *i = placeOf[static_cast<size_t>(*i)];
  Changed(w, s);
  return true;
}

bool StartsWithNoCase(const std::u16string& text, const char16_t* prefix, bool whole) {
  size_t n = 0;
  // Folds only the letters A to Z; other characters must match exactly. With whole set the lengths
  // must agree too, so "item" finds "Item 4" only as a prefix. An empty prefix matches every text
  // unless whole is set.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (; prefix[n]; ++n)
    if (n >= text.size() || lower(text[n]) != lower(prefix[n])) return false;
  return !whole || n == text.size();
}

int32_t Find(const LListViewState& s, int64_t start, const LListViewFindInfo* f) {
  if (!f) return -1;
  const int32_t count = Count(s);
  // The search begins after start, and a negative start begins at item 0.
  const int32_t first = start < 0 ? 0 : static_cast<int32_t>(start) + 1;
  // With LVFI_WRAP each item is visited once and the start item last: from 7 in a list of 10 the
  // order is 8, 9, 0 to 7. Without it only 8 and 9 are looked at.
  const int32_t span = (f->flags & LVFI_WRAP) ? count : count - first;
  for (int32_t k = 0; k < span; ++k) {
    const int32_t i = (first + k) % std::max(count, 1);
    if (i < 0 || i >= count) break;
    const LListEntry& e = s.items[static_cast<size_t>(i)];
    // A search by param ignores the text, even if text flags are set as well.
    if (f->flags & LVFI_PARAM) {
      if (e.param == f->param) return i;
    } else if ((f->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) && f->text) {
      // Only the first column is compared. LVFI_PARTIAL and LVFI_SUBSTRING both mean a prefix
      // match here, while LVFI_STRING alone needs the whole text.
      if (StartsWithNoCase(TextOf(e, 0), f->text, !(f->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)))) return i;
    }
  }
  return -1;
}

int32_t NextItem(PlatformWindow w, LListViewState* s, int64_t start, uint32_t flags) {
  const uint32_t want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  // With neither flag wanted every item matches, so flags of 0 simply walk the list. With both, an
  // item must be selected and focused at once.
  auto matches = [&](int32_t i) {
    const uint32_t st = s->items[static_cast<size_t>(i)].state;
    return ((want & LVNI_SELECTED) == 0 || (st & LVIS_SELECTED)) && ((want & LVNI_FOCUSED) == 0 || (st & LVIS_FOCUSED));
  };
  int32_t step = 1;
  // In icon view, up and down step a whole line, which is the number of columns. With 4 columns,
  // LVNI_BELOW from item 5 tests 9, then 13, and so on until the index leaves the list.
  if (flags & LVNI_ABOVE) step = IsReport(w) ? -1 : -IconColumns(w, *s);
  else if (flags & LVNI_BELOW) step = IsReport(w) ? 1 : IconColumns(w, *s);
  else if (flags & LVNI_TOLEFT) step = -1;
  else if (flags & LVNI_TORIGHT) step = 1;
  int32_t i = start < 0 ? (step > 0 ? 0 : Count(*s) - 1) : static_cast<int32_t>(start) + step;
  // A direction has no meaning without an item to start from, so this gives -1 rather than
  // searching from an end.
  if (start < 0 && (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT))) return -1;
  for (; Valid(*s, i); i += step)
    if (matches(i)) return i;
  return -1;
}

int32_t InsertColumn(PlatformWindow w, LListViewState* s, int64_t index, const LListViewColumn* c) {
  if (!c) return -1;
  const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(s->columns.size())));
  LListColumn col;
  if (c->mask & LVCF_FMT) col.format = c->format;
  if (c->mask & LVCF_WIDTH) col.width = std::max(c->width, 0);
  if ((c->mask & LVCF_TEXT) && c->text) col.text = c->text;
  // Without an explicit sub-item the column shows the text with the number of its insertion
  // position. Since columns refer to texts by number, adding or removing a column does not shift
  // the items' texts.
  col.subItem = (c->mask & LVCF_SUBITEM) ? c->subItem : at;
  if (c->mask & LVCF_IMAGE) col.image = c->image;
  s->columns.insert(s->columns.begin() + at, col);
  if (s->header) {
    LHeaderItem h;
    h.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    // The header gets its own copy of width, text and alignment, so both sides must be updated
    // whenever a column changes. HDF_STRING is added to make it show the text.
    h.width = col.width;
    h.text = col.text.data();
    h.format = (col.format & LVCFMT_JUSTIFYMASK) | HDF_STRING;
    if (c->mask & LVCF_ORDER) {
      h.mask |= HDI_ORDER;
      h.order = c->order;
    }
    PlatformSendMessage(s->header, HDM_INSERTITEMW, static_cast<uint64_t>(at), reinterpret_cast<int64_t>(&h));
  }
  // Runs after the header has taken the new item, because the display order is kept by the header.
  RefreshColumnOrder(s);
  Changed(w, s);
  return at;
}

bool SetColumn(PlatformWindow w, LListViewState* s, uint64_t index, const LListViewColumn* c) {
  if (!c || index >= s->columns.size()) return false;
  LListColumn& col = s->columns[index];
  // The mask gathers only what the header has to know. Sub-item and image stay in the list, so a
  // change of just those sends the header nothing.
  LHeaderItem h;
  if (c->mask & LVCF_FMT) {
    col.format = c->format;
    h.mask |= HDI_FORMAT;
    h.format = (col.format & LVCFMT_JUSTIFYMASK) | HDF_STRING;
  }
  if (c->mask & LVCF_WIDTH) {
    col.width = std::max(c->width, 0);
    h.mask |= HDI_WIDTH;
    h.width = col.width;
  }
  if (c->mask & LVCF_TEXT) {
    col.text = c->text ? c->text : u"";
    h.mask |= HDI_TEXT;
    h.text = col.text.data();
  }
  if (c->mask & LVCF_SUBITEM) col.subItem = c->subItem;
  if (c->mask & LVCF_IMAGE) col.image = c->image;
  if (s->header && h.mask) {
    // The header's own format bits (sort arrows, bitmaps) stay.
    if (h.mask & HDI_FORMAT) {
      LHeaderItem now;
      now.mask = HDI_FORMAT;
      PlatformSendMessage(s->header, HDM_GETITEMW, index, reinterpret_cast<int64_t>(&now));
      h.format |= now.format & ~(HDF_JUSTIFYMASK);
    }
    PlatformSendMessage(s->header, HDM_SETITEMW, index, reinterpret_cast<int64_t>(&h));
  }
  Changed(w, s);
  return true;
}

bool GetColumn(const LListViewState& s, uint64_t index, LListViewColumn* c) {
  if (!c || index >= s.columns.size()) return false;
  const LListColumn& col = s.columns[index];
  if (c->mask & LVCF_FMT) c->format = col.format;
  if (c->mask & LVCF_WIDTH) c->width = col.width;
  if (c->mask & LVCF_TEXT) CopyText(col.text, c->text, c->textMax);
  if (c->mask & LVCF_SUBITEM) c->subItem = col.subItem;
  if (c->mask & LVCF_IMAGE) c->image = col.image;
  if (c->mask & LVCF_ORDER) {
    const auto order = ColumnOrder(s);
    // Turns a column index into its display position. With the order {2, 0, 1}, column 0 is
    // reported at position 1.
    c->order = static_cast<int32_t>(std::find(order.begin(), order.end(), static_cast<int32_t>(index)) - order.begin());
  }
  return true;
}

int32_t TextWidth(const LListViewState& s, const std::u16string& text) {
  // Opens and releases a display context for every string, so autosizing a column does so once per
  // item. If none can be had, the width counts as 0.
  PlatformDc dc = PlatformCreateDisplayDc();
  if (!dc) return 0;
  PlatformSelectObject(dc, FontOr(s.font));
  LSize size;
  PlatformGetTextExtentPoint(dc, text.data(), static_cast<int32_t>(text.size()), &size);
  PlatformDeleteDc(dc);
  return size.cx;
}

bool SetColumnWidth(PlatformWindow w, LListViewState* s, uint64_t index, int32_t width) {
  if (index >= s->columns.size()) return false;
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    const bool useHeader = width == LVSCW_AUTOSIZE_USEHEADER;
    const int32_t sub = s->columns[index].subItem;
    int32_t widest = useHeader ? TextWidth(*s, s->columns[index].text) : 0;
    for (const LListEntry& e : s->items) widest = std::max(widest, TextWidth(*s, TextOf(e, sub)));
    // Adds a fixed margin, and in the first column extra room for the check box when that style is
    // on. A widest text of 80 pixels there gives 80 + 12 + 20 = 112.
    width = widest + 12 + (index == 0 && (s->exStyle & LVS_EX_CHECKBOXES) ? 20 : 0);
    if (useHeader && index + 1 == s->columns.size()) {
      LRect c;
      PlatformGetClientRect(w, &c);
      // Sized by its header, the last column also takes up the space left over. With a client 500
      // wide and columns totalling 420, of which this one has 120, the others use 300 and it gets
      // at least 200.
      width = std::max(width, c.Width() - (ColumnsWidth(*s) - s->columns[index].width));
    }
  }
  // Goes through SetColumn so that the header and the scroll range follow the new width.
  LListViewColumn c;
  c.mask = LVCF_WIDTH;
  c.width = width;
  return SetColumn(w, s, index, &c);
}

int32_t InsertGroup(PlatformWindow w, LListViewState* s, int64_t index, const LListViewGroup* g) {
  if (!g || !(g->mask & LVGF_GROUPID)) return -1;
  // Ids must be unique, because items name their group by id and GroupById returns the first
  // match.
  for (const LListGroup& have : s->groups)
    if (have.id == g->groupId) return -1;
  LListGroup group;
  group.id = g->groupId;
  if ((g->mask & LVGF_HEADER) && g->header) group.header = g->header;
  if (g->mask & LVGF_STATE) group.state = g->state & g->stateMask;
  // A negative index appends, and one past the end is pulled back to the end.
  const size_t at = index < 0 ? s->groups.size() : std::min(static_cast<size_t>(index), s->groups.size());
  s->groups.insert(s->groups.begin() + static_cast<std::ptrdiff_t>(at), group);
  Changed(w, s);
  return static_cast<int32_t>(at);
}

// The pointer goes into the groups vector, so it must not be kept across an insertion or removal
// of groups.
LListGroup* GroupById(LListViewState* s, int64_t id) {
  for (LListGroup& g : s->groups)
    if (g.id == id) return &g;
  return nullptr;
}

void SetExStyle(PlatformWindow w, LListViewState* s, uint32_t mask, uint32_t styles) {
  // A mask of 0 means every bit, so the styles are replaced as a whole. Otherwise only masked bits
  // change: 0x5 with mask 0x4 and styles 0 becomes 0x1.
  if (mask == 0) mask = 0xFFFFFFFF;
  const uint32_t old = s->exStyle;
  s->exStyle = (old & ~mask) | (styles & mask);
  if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
    for (LListEntry& e : s->items)
      if (StateImageIndexOf(e.state) == 0) e.state |= IndexToStateImageMask(1);
  // Switching check boxes off erases the state images, so switching them on again starts with
  // every box empty. These bits are written directly, without the notifications SetState would
  // send.
  if (!(s->exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES))
    for (LListEntry& e : s->items) e.state &= ~LVIS_STATEIMAGEMASK;
  Changed(w, s);
}

void MakeHeader(PlatformWindow w, LListViewState* s) {
  // Created without WS_VISIBLE and with no width; PlaceHeader decides whether it shows and how
  // large it is. HDS_BUTTONS is what makes the headings clickable and so leads to LVN_COLUMNCLICK.
  uint32_t style = WS_CHILD | HDS_HORZ | HDS_HOTTRACK;
  if (!(StyleOf(w) & LVS_NOSORTHEADER)) style |= HDS_BUTTONS;
  s->header = PlatformCreateWindow(0, kHeaderClassName, u"", style, 0, 0, 0, kHeaderHeight, w, 0, nullptr);
  PlaceHeader(w, s);
}

void Key(PlatformWindow w, LListViewState* s, uint32_t key) {
  LNotifyListViewKey k;
  k.header = {w, IdOf(w), LVN_KEYDOWN};
  k.key = static_cast<uint16_t>(key);
  // The parent hears of every key first, even if the list is empty or has no use for the key.
  SendNotify(w, &k.header);
  if (key == VK_SPACE) {
    ToggleCheck(w, s, s->focus);
    return;
  }
  if (s->items.empty()) return;
  const int32_t across = IsReport(w) ? 1 : IconColumns(w, *s);
  // In report view a page is one row less than fits, so one row stays in sight as a reference. The
  // minimum of 1 keeps the page keys moving in a very low window.
  const int32_t page = std::max(1, CountPerPage(w, *s) - (IsReport(w) ? 1 : 0));
  const int32_t from = s->focus < 0 ? 0 : s->focus;
  int32_t to = from;
  switch (key) {
    case VK_UP: to = from - across; break;
    // Without a focused item, Down lands on item 0 instead of stepping past it to the next one.
    case VK_DOWN: to = s->focus < 0 ? 0 : from + across; break;
    case VK_LEFT:
    case VK_RIGHT:
      if (IsReport(w)) {
        ScrollBy(w, s, key == VK_LEFT ? -kListRowHeight : kListRowHeight, 0);
        return;
      }
      to = from + (key == VK_LEFT ? -1 : 1);
      break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(*s) - 1; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    default: return;
  }
  // Steps past either end stop at the first or last item: Up from item 2 with 4 columns gives -2
  // and lands on 0.
  to = std::clamp(to, 0, Count(*s) - 1);
  // Nothing is sent when the target already has both focus and selection. An item that has only
  // the focus goes on and gets selected.
  if (to == s->focus && (s->items[static_cast<size_t>(to)].state & LVIS_SELECTED)) return;
  SelectOnly(w, s, to);
  EnsureVisible(w, s, to);
}

void ButtonDown(PlatformWindow w, LListViewState* s, int64_t lparam, uint64_t keys, bool right) {
  PlatformSetFocus(w);
  const LPoint p{PointX(lparam), PointY(lparam)};
  uint32_t flags = 0;
  int32_t column = 0;
  const int32_t item = HitTest(w, s, p, &flags, &column);
  // A click on the check box leaves selection and focus alone. It returns before the press is
  // recorded, so the release sends no NM_CLICK.
  if (!right && item >= 0 && flags == LVHT_ONITEMSTATEICON) {
    ToggleCheck(w, s, item);
    return;
  }
  const bool multi = !(StyleOf(w) & LVS_SINGLESEL) && (keys & MK_CONTROL);
  if (item < 0) {
    if (!multi) SelectOnly(w, s, -1);
  } else if (multi && !right) {
    // Ctrl-click toggles the selection of this item and keeps that of the others. The focus bit is
    // first taken from the other items, because SetState does not move it between items by itself.
    const uint32_t st = s->items[static_cast<size_t>(item)].state;
    for (int32_t i = 0; i < Count(*s); ++i)
      if (i != item && (s->items[static_cast<size_t>(i)].state & LVIS_FOCUSED)) SetState(w, s, i, 0, LVIS_FOCUSED);
    SetState(w, s, item, (st & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
             LVIS_SELECTED | LVIS_FOCUSED);
  } else if (!right || !(s->items[static_cast<size_t>(item)].state & LVIS_SELECTED)) {
    // Reached by a plain left click, or by a right click on an unselected item. A right click on a
    // selected item skips this, so a context menu can act on the whole selection.
    SelectOnly(w, s, item);
  }
  // A press on empty space stores -1: it can still end in a click notice but never starts a drag.
  s->pressItem = item;
  s->pressPoint = p;
  s->dragged = false;
  (right ? s->rightPressed : s->pressed) = true;
  // Capture brings the release here even if the mouse has left the window by then.
  PlatformSetCapture(w);
}

void ButtonUp(PlatformWindow w, LListViewState* s, int64_t lparam, bool right) {
  bool& down = right ? s->rightPressed : s->pressed;
  if (!down) return;
  down = false;
  if (PlatformGetCapture() == w) PlatformReleaseCapture();
  if (s->dragged) return;
  const LPoint p{PointX(lparam), PointY(lparam)};
  uint32_t flags = 0;
  int32_t column = 0;
  // Tests again at the point of release, so the click names the item under the mouse now, which
  // may differ from pressItem or be -1.
  const int32_t item = HitTest(w, s, p, &flags, &column);
  NotifyClick(w, right ? NM_RCLICK : NM_CLICK, item, column, p);
}

void MouseMove(PlatformWindow w, LListViewState* s, int64_t lparam) {
  const LPoint p{PointX(lparam), PointY(lparam)};
  // A drag begins once the mouse is more than kDragDistance from the press point on either axis: 4
  // pixels are not enough, 5 are. The dragged flag limits it to one start per press.
  if ((s->pressed || s->rightPressed) && !s->dragged && s->pressItem >= 0 &&
      (std::abs(p.x - s->pressPoint.x) > kDragDistance || std::abs(p.y - s->pressPoint.y) > kDragDistance)) {
    s->dragged = true;
    // Read before both flags are cleared, since it picks the notification below. Clearing them
    // also means that the release after a drag start sends no click.
    const bool right = s->rightPressed;
    s->pressed = s->rightPressed = false;
    if (PlatformGetCapture() == w) PlatformReleaseCapture();
    // Reports the press point rather than the present one, so the parent can place the drag image
    // relative to where the item was grabbed.
    NotifyItem(w, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, s->pressItem, 0, 0, 0, 0,
               s->items[static_cast<size_t>(s->pressItem)].param, s->pressPoint);
    return;
  }
  uint32_t flags = 0;
  int32_t column = 0;
  const int32_t item = HitTest(w, s, p, &flags, &column);
  if (item != s->hot) {
    s->hot = item;
    // Asks for WM_MOUSELEAVE, where the hot item is reset; without it the item would stay hot
    // after the mouse has gone.
    PlatformTrackMouseEvent(w, TME_LEAVE, 0);
    NotifyItem(w, LVN_HOTTRACK, item, column, 0, 0, 0, 0, p);
  }
}

// What the header tells its list: clicks become column clicks, width
// changes move the columns; everything goes on to the list's parent.
int64_t FromHeader(PlatformWindow w, LListViewState* s, uint64_t wparam, int64_t lparam) {
  auto* header = reinterpret_cast<LNotifyHeader*>(lparam);
  // Notifications from any window other than the list's own header are dropped here.
  if (!header || header->from != s->header) return 0;
  auto* item = reinterpret_cast<LNotifyHeaderItem*>(lparam);
  switch (header->code) {
    case HDN_ITEMCLICKW:
      // The parent gets this notice in place of the header's own, with the column in subItem and
      // -1 as the item.
      NotifyItem(w, LVN_COLUMNCLICK, -1, item->item);
      return 0;
    case HDN_TRACKW:
    case HDN_ITEMCHANGEDW:
      if (item->itemData && (item->itemData->mask & HDI_WIDTH) && item->item >= 0 &&
          static_cast<size_t>(item->item) < s->columns.size()) {
        // The width is copied during tracking as well as after the change, so the rows follow the
        // heading while it is being dragged. The checks above matter because itemData may be null
        // or carry other fields than the width.
        s->columns[static_cast<size_t>(item->item)].width = item->itemData->width;
        ClampScroll(w, s);
        UpdateScrollBars(w, s);
        Invalidate(w, *s);
      }
      break;
    default:
      break;
  }
  PlatformWindow parent = ParentOf(w);
  // The parent's answer is handed back to the header, so it can still decide on the notifications
  // the header asks about.
  return parent ? PlatformSendMessage(parent, WM_NOTIFY, wparam, lparam) : 0;
}

}  // namespace

int64_t ListViewProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LListViewState* s = StateOf<LListViewState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LListViewState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      // The list owns its watermark bitmap and must delete it before the state that holds the
      // handle goes away.
      if (s && s->watermark) PlatformDeleteObject(s->watermark);
      DetachState<LListViewState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    default:
      break;
  }
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      MakeHeader(w, s);
      UpdateScrollBars(w, s);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased and leaves filling it to PaintListView, which avoids a
      // flash between erasing and painting.
      return 1;
    case WM_PAINT:
      PaintListView(w, s);
      return 0;
    case WM_SETREDRAW:
      s->redraw = wparam != 0;
      // Catches up on what Changed skipped while drawing was off.
      if (s->redraw) {
        s->rowsStale = true;
        ClampScroll(w, s);
        UpdateScrollBars(w, s);
        PlaceHeader(w, s);
        PlatformInvalidateRect(w, nullptr, true);
      }
      return 0;
    case WM_SETFONT:
      s->font = static_cast<PlatformGdiObject>(wparam);
      if (s->header) PlatformSendMessage(s->header, WM_SETFONT, wparam, lparam);
      if (lparam) Invalidate(w, *s);
      return 0;
    case WM_GETFONT:
      return static_cast<int64_t>(s->font);
    case WM_STYLECHANGED:
    case WM_SIZE:
      Changed(w, s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LNotifyHeader h{w, IdOf(w), message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS};
      SendNotify(w, &h);
      Invalidate(w, *s);
      return 0;
    }
    case WM_KEYDOWN:
      Key(w, s, static_cast<uint32_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ButtonDown(w, s, lparam, wparam, message == WM_RBUTTONDOWN);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ButtonUp(w, s, lparam, message == WM_RBUTTONUP);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      const LPoint p{PointX(lparam), PointY(lparam)};
      uint32_t flags = 0;
      int32_t column = 0;
      const int32_t item = HitTest(w, s, p, &flags, &column);
      if (message == WM_LBUTTONDBLCLK && flags == LVHT_ONITEMSTATEICON) {
        ToggleCheck(w, s, item);  // a quick second click on a check box is a second toggle
        return 0;
      }
      NotifyClick(w, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, item, column, p);
      return 0;
    }
    case WM_MOUSEMOVE:
      MouseMove(w, s, lparam);
      return 0;
    case WM_MOUSELEAVE:
      if (s->hot != -1) {
        s->hot = -1;
        NotifyItem(w, LVN_HOTTRACK, -1);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the press, so a later release sends no click.
      s->pressed = s->rightPressed = false;
      return 0;
    case WM_MOUSEWHEEL: {
      // The upper half of wparam is signed and holds 120 for each notch. Turning the wheel away
      // from the user is positive and must scroll up, hence the minus sign below. Less than a full
      // notch counts as 0.
      const int32_t notches = static_cast<int16_t>(wparam >> 16) / 120;
      // One notch moves three rows in report view and about one line of cells in icon view: a
      // spacing of 75 gives 3 * (75 / 3) = 75 pixels.
      ScrollBy(w, s, 0, -notches * kWheelRows * (IsReport(w) ? kListRowHeight : s->iconSpacingY / kWheelRows));
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vertical = message == WM_VSCROLL;
      const int32_t unit = vertical ? (IsReport(w) ? kListRowHeight : s->iconSpacingY / 2) : kListRowHeight;
      LRect c;
      PlatformGetClientRect(w, &c);
      const int32_t page = vertical ? std::max(1, CountPerPage(w, *s)) * (IsReport(w) ? kListRowHeight : 1)
                                    : c.Width();
      // Everything is turned into pixels because ScrollBy takes pixels; in report view it divides
      // by the row height again.
      const int32_t pos = vertical ? (IsReport(w) ? s->topRow * kListRowHeight : s->scrollY) : s->scrollX;
      int32_t delta = 0;
      switch (wparam & 0xFFFF) {
        case SB_LINEUP: delta = -unit; break;
        case SB_LINEDOWN: delta = unit; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        case SB_TOP: delta = -pos; break;
        case SB_BOTTOM: delta = Extent(w, s).y; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          const int32_t to = static_cast<int32_t>(wparam >> 16);
          // The thumb position is in the unit UpdateScrollBars set, rows for the vertical bar in
          // report view. With topRow 5, a thumb at 12 gives a delta of 7 row heights.
          delta = (vertical && IsReport(w) ? to * kListRowHeight : to) - pos;
          break;
        }
        default: return 0;
      }
      ScrollBy(w, s, vertical ? 0 : delta, vertical ? delta : 0);
      return 0;
    }
    case WM_NOTIFY:
      return FromHeader(w, s, wparam, lparam);
    // Items.
    case LVM_GETITEMCOUNT:
      return Count(*s);
    case LVM_SETITEMCOUNT:
      // Only reserves room for a coming bulk insertion; the number of items stays the same.
      s->items.reserve(wparam);
      return 1;
    case LVM_INSERTITEMW:
      return Insert(w, s, reinterpret_cast<const LListViewItem*>(lparam));
    case LVM_DELETEITEM:
      return Delete(w, s, static_cast<int64_t>(wparam)) ? 1 : 0;
    case LVM_DELETEALLITEMS:
      DeleteAll(w, s);
      return 1;
    case LVM_GETITEMW:
      return GetItem(*s, reinterpret_cast<LListViewItem*>(lparam)) ? 1 : 0;
    case LVM_SETITEMW:
      return SetItem(w, s, reinterpret_cast<const LListViewItem*>(lparam)) ? 1 : 0;
    case LVM_GETITEMTEXTW: {
      auto* it = reinterpret_cast<LListViewItem*>(lparam);
      if (!it || !Valid(*s, static_cast<int64_t>(wparam))) return 0;
      const std::u16string& text = TextOf(s->items[wparam], it->subItem);
      CopyText(text, it->text, it->textMax);
      // Returns the length that was copied, without the terminator: a text of 10 characters with
      // textMax 5 returns 4.
      return it->text && it->textMax > 0 ? static_cast<int64_t>(std::min<size_t>(text.size(), it->textMax - 1)) : 0;
    }
    case LVM_SETITEMTEXTW: {
      auto* it = reinterpret_cast<const LListViewItem*>(lparam);
      if (!it || !Valid(*s, static_cast<int64_t>(wparam))) return 0;
      SetText(&s->items[wparam], it->subItem, it->text);
      Changed(w, s);
      return 1;
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LListViewItem*>(lparam);
      if (!it) return 0;
      // An index of -1 applies the change to every item and returns 1 even if the parent refused
      // some of them.
      if (static_cast<int64_t>(wparam) == -1) {
        for (int32_t i = 0; i < Count(*s); ++i) SetState(w, s, i, it->state, it->stateMask);
        return 1;
      }
      if (!Valid(*s, static_cast<int64_t>(wparam))) return 0;
      if (it->state & it->stateMask & LVIS_SELECTED) s->selectionMark = static_cast<int32_t>(wparam);
      return SetState(w, s, static_cast<int32_t>(wparam), it->state, it->stateMask) ? 1 : 0;
    }
    case LVM_GETITEMSTATE:
      return Valid(*s, static_cast<int64_t>(wparam)) ? s->items[wparam].state & static_cast<uint32_t>(lparam) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(),
                           [](const LListEntry& e) { return (e.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM:
      return NextItem(w, s, static_cast<int64_t>(wparam), static_cast<uint32_t>(lparam));
    case LVM_GETSELECTIONMARK:
      return s->selectionMark;
    case LVM_SETSELECTIONMARK: {
      const int32_t old = s->selectionMark;
      s->selectionMark = static_cast<int32_t>(lparam);
      return old;
    }
    case LVM_GETHOTITEM:
      return s->hot;
    case LVM_SETHOTITEM: {
      const int32_t old = s->hot;
      s->hot = static_cast<int32_t>(wparam);
      Invalidate(w, *s);
      return old;
    }
    case LVM_FINDITEMW:
      return Find(*s, static_cast<int64_t>(wparam), reinterpret_cast<const LListViewFindInfo*>(lparam));
    case LVM_SORTITEMSEX:
    case LVM_SORTITEMS:
      // Both messages share the callback type; LVM_SORTITEMSEX passes it item indices,
      // LVM_SORTITEMS the items' params.
      return Sort(w, s, reinterpret_cast<LListViewCompare>(lparam), static_cast<int64_t>(wparam),
                  message == LVM_SORTITEMSEX)
                 ? 1
                 : 0;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
      Invalidate(w, *s);
      return 1;
    // Columns.
    case LVM_INSERTCOLUMNW:
      return InsertColumn(w, s, static_cast<int64_t>(wparam), reinterpret_cast<const LListViewColumn*>(lparam));
    case LVM_SETCOLUMNW:
      return SetColumn(w, s, wparam, reinterpret_cast<const LListViewColumn*>(lparam)) ? 1 : 0;
    case LVM_GETCOLUMNW:
      return GetColumn(*s, wparam, reinterpret_cast<LListViewColumn*>(lparam)) ? 1 : 0;
    case LVM_DELETECOLUMN:
      if (wparam >= s->columns.size()) return 0;
      s->columns.erase(s->columns.begin() + static_cast<std::ptrdiff_t>(wparam));
      if (s->header) PlatformSendMessage(s->header, HDM_DELETEITEM, wparam, 0);
      RefreshColumnOrder(s);
      Changed(w, s);
      return 1;
    case LVM_GETCOLUMNWIDTH:
      return wparam < s->columns.size() ? s->columns[wparam].width : 0;
    case LVM_SETCOLUMNWIDTH:
      return SetColumnWidth(w, s, wparam, static_cast<int32_t>(lparam)) ? 1 : 0;
    case LVM_GETHEADER:
      return static_cast<int64_t>(s->header);
    case LVM_SETCOLUMNORDERARRAY:
    case LVM_GETCOLUMNORDERARRAY: {
      if (!s->header) return 0;
      const int64_t ok = PlatformSendMessage(
          s->header, message == LVM_SETCOLUMNORDERARRAY ? HDM_SETORDERARRAY : HDM_GETORDERARRAY, wparam, lparam);
      if (message == LVM_SETCOLUMNORDERARRAY) {
        // The header keeps the display order, so the list reads it back after the change before
        // painting.
        RefreshColumnOrder(s);
        Invalidate(w, *s);
      }
      return ok;
    }
    // Styles, colours and pictures.
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const uint32_t old = s->exStyle;
      SetExStyle(w, s, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->exStyle;
    case LVM_SETVIEW: {
      // Only details and icons exist here; any other view asked for becomes icons. The offsets are
      // reset because the two views scroll in different units.
      const uint32_t view = wparam == LV_VIEW_DETAILS ? LVS_REPORT : LVS_ICON;
      PlatformSetWindowLong(w, GWL_STYLE, (StyleOf(w) & ~LVS_TYPEMASK) | view);
      s->topRow = s->scrollX = s->scrollY = 0;
      Changed(w, s);
      return 1;
    }
    case LVM_GETVIEW:
      return IsReport(w) ? LV_VIEW_DETAILS : LV_VIEW_ICON;
    case LVM_GETBKCOLOR:
      return s->background;
    case LVM_SETBKCOLOR:
      s->background = static_cast<uint32_t>(lparam);
      Invalidate(w, *s);
      return 1;
    case LVM_GETTEXTCOLOR:
      return s->textColour;
    case LVM_SETTEXTCOLOR:
      s->textColour = static_cast<uint32_t>(lparam);
      Invalidate(w, *s);
      return 1;
    case LVM_GETTEXTBKCOLOR:
      return s->textBackground;
    case LVM_SETTEXTBKCOLOR:
      s->textBackground = static_cast<uint32_t>(lparam);
      Invalidate(w, *s);
      return 1;
    case LVM_GETOUTLINECOLOR:
      return s->outlineColour;
    case LVM_SETOUTLINECOLOR: {
      const uint32_t old = s->outlineColour;
      s->outlineColour = static_cast<uint32_t>(lparam);
      Invalidate(w, *s);
      return old;
    }
    case LVM_SETBKIMAGEW: {
      auto* image = reinterpret_cast<const LListViewBackImage*>(lparam);
      if (!image) return 0;
      if (s->watermark) PlatformDeleteObject(s->watermark);
      // The list takes over the bitmap and deletes it when it is replaced or the window goes.
      // Flags without LVBKIF_TYPE_WATERMARK remove the present picture.
      s->watermark = (image->flags & LVBKIF_TYPE_WATERMARK) ? image->bitmap : 0;
      Invalidate(w, *s);
      return 1;
    }
    case LVM_GETBKIMAGEW: {
      auto* image = reinterpret_cast<LListViewBackImage*>(lparam);
      if (!image) return 0;
      image->flags = s->watermark ? LVBKIF_TYPE_WATERMARK | LVBKIF_SOURCE_HBITMAP : LVBKIF_SOURCE_NONE;
      image->bitmap = s->watermark;
      return 1;
    }
    case LVM_SETIMAGELIST: {
      if (wparam > LVSIL_STATE) return 0;
      const uint64_t old = s->imageLists[wparam];
      // Returns the previous image list to the caller and destroys nothing.
      s->imageLists[wparam] = static_cast<uint64_t>(lparam);
      Changed(w, s);
      return static_cast<int64_t>(old);
    }
    case LVM_GETIMAGELIST:
      return wparam <= LVSIL_STATE ? static_cast<int64_t>(s->imageLists[wparam]) : 0;
    case LVM_SETTOOLTIPS: {
      const PlatformWindow old = s->tooltips;
      s->tooltips = static_cast<PlatformWindow>(wparam);
      return static_cast<int64_t>(old);
    }
    // Geometry and scrolling.
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<LRect*>(lparam);
      // The rectangle is input as well: the caller puts the wanted part of the item in left, and
      // the result overwrites it. The sub-item query below also takes the column number from top.
      return r && ItemRect(w, s, static_cast<int32_t>(wparam), r->left, r) ? 1 : 0;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<LRect*>(lparam);
      return r && SubItemRect(w, s, static_cast<int32_t>(wparam), r->top, r->left, r) ? 1 : 0;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<LPoint*>(lparam);
      LRect r;
      if (!p || !ItemRect(w, s, static_cast<int32_t>(wparam), LVIR_BOUNDS, &r)) return 0;
      *p = {r.left, r.top};
      return 1;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hit = reinterpret_cast<LListViewHitTest*>(lparam);
      if (!hit) return -1;
      hit->item = HitTest(w, s, hit->point, &hit->flags, &hit->subItem);
      if (message == LVM_HITTEST) hit->subItem = 0;
      return hit->item;
    }
    case LVM_ENSUREVISIBLE:
      return EnsureVisible(w, s, static_cast<int32_t>(wparam)) ? 1 : 0;
    case LVM_SCROLL:
      ScrollBy(w, s, static_cast<int32_t>(wparam), static_cast<int32_t>(lparam));
      return 1;
    case LVM_GETTOPINDEX: {
      // Lines scrolled past times items per line: scrollY 160 with a spacing of 75 and 4 columns
      // gives 2 * 4 = 8.
      if (!IsReport(w)) return std::min(Count(*s), (s->scrollY / std::max(1, s->iconSpacingY)) * IconColumns(w, *s));
      const auto& rows = Rows(s);
      // The top row may be a group heading, so this goes on to the first row that stands for an
      // item.
      for (size_t r = static_cast<size_t>(s->topRow); r < rows.size(); ++r)
        if (!rows[r].group) return rows[r].index;
      return 0;
    }
    case LVM_GETCOUNTPERPAGE:
      return CountPerPage(w, *s);
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<LPoint*>(lparam);
      if (!p) return 0;
      *p = {s->scrollX, IsReport(w) ? s->topRow * kListRowHeight : s->scrollY};
      return 1;
    }
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<LRect*>(lparam);
      if (!r) return 0;
      const LPoint extent = Extent(w, s);
      const int32_t top = IsReport(w) ? HeaderHeight(w, *s) - s->topRow * kListRowHeight : -s->scrollY;
      *r = {-s->scrollX, top, -s->scrollX + extent.x, top + extent.y};
      return 1;
    }
    case LVM_GETITEMSPACING:
      if (wparam || IsReport(w)) return (int64_t{kListRowHeight} << 16) | (kListRowHeight + 4);
      return (int64_t{s->iconSpacingY} << 16) | s->iconSpacingX;
    case LVM_SETICONSPACING: {
      const int64_t old = (int64_t{s->iconSpacingY} << 16) | s->iconSpacingX;
      // Both halves are signed 16-bit values, so passing -1 restores the default cell size, as
      // does 0.
      const int32_t cx = static_cast<int16_t>(lparam & 0xFFFF), cy = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      s->iconSpacingX = cx > 0 ? cx : kListIconCellWidth;
      s->iconSpacingY = cy > 0 ? cy : kListIconCellHeight;
      Changed(w, s);
      return old;
    }
    case LVM_APPROXIMATEVIEWRECT: {
      // A count of -1 means the items now in the list, and a negative width means the present
      // client width. The result is packed with the height in the upper 16 bits and the width in
      // the lower.
      const int32_t count = static_cast<int64_t>(wparam) < 0 ? Count(*s) : static_cast<int32_t>(wparam);
      LRect c;
      PlatformGetClientRect(w, &c);
      int32_t cx = static_cast<int16_t>(lparam & 0xFFFF);
      if (lparam == -1 || cx < 0) cx = c.Width();
      int32_t width = 0, height = 0;
      if (IsReport(w)) {
        width = ColumnsWidth(*s);
        height = HeaderHeight(w, *s) + count * kListRowHeight;
      } else {
        const int32_t columns = std::max(1, cx / std::max(1, s->iconSpacingX));
        width = std::min(columns, std::max(count, 1)) * s->iconSpacingX;
        height = ((count + columns - 1) / columns) * s->iconSpacingY;
      }
      return (int64_t{height & 0xFFFF} << 16) | (width & 0xFFFF);
    }
    case LVM_ARRANGE:
      Changed(w, s);
      return 1;
    case LVM_GETSTRINGWIDTHW:
      return lparam ? TextWidth(*s, reinterpret_cast<const char16_t*>(lparam)) : 0;
    // Insert marks.
    case LVM_SETINSERTMARK: {
      auto* mark = reinterpret_cast<const LListViewInsertMark*>(lparam);
      if (!mark) return 0;
      s->insertMark = *mark;
      Invalidate(w, *s);
      return 1;
    }
    case LVM_GETINSERTMARK:
      if (!lparam) return 0;
      *reinterpret_cast<LListViewInsertMark*>(lparam) = s->insertMark;
      return 1;
    case LVM_INSERTMARKHITTEST: {
      auto* p = reinterpret_cast<const LPoint*>(wparam);
      auto* mark = reinterpret_cast<LListViewInsertMark*>(lparam);
      if (!p || !mark) return 0;
      uint32_t flags = 0;
      int32_t column = 0;
      mark->item = HitTest(w, s, *p, &flags, &column);
      mark->flags = 0;
      LRect r;
      if (mark->item >= 0 && ItemRect(w, s, mark->item, LVIR_BOUNDS, &r)) {
        // The second half of an item means after it, measured downwards in report view and across
        // in icon view. For a row from 40 to 60, y 50 already counts as after.
        const bool after = IsReport(w) ? p->y >= (r.top + r.bottom) / 2 : p->x >= (r.left + r.right) / 2;
        if (after) mark->flags = LVIM_AFTER;
      }
      return mark->item >= 0 ? 1 : 0;
    }
    case LVM_GETINSERTMARKRECT: {
      auto* r = reinterpret_cast<LRect*>(lparam);
      LRect b;
      if (!r || !ItemRect(w, s, s->insertMark.item, LVIR_BOUNDS, &b)) return 0;
      const bool after = (s->insertMark.flags & LVIM_AFTER) != 0;
      if (IsReport(w)) {
        // The mark is two pixels thick and centred on the item's edge: after a row whose bottom is
        // 60 it covers 59 to 61.
        const int32_t y = after ? b.bottom : b.top;
        *r = {b.left, y - 1, b.right, y + 1};
      } else {
        const int32_t x = after ? b.right : b.left;
        *r = {x - 1, b.top, x + 1, b.bottom};
      }
      return 1;
    }
    case LVM_SETINSERTMARKCOLOR: {
      const uint32_t old = s->insertMarkColour;
      s->insertMarkColour = static_cast<uint32_t>(lparam);
      return old;
    }
    case LVM_GETINSERTMARKCOLOR:
      return s->insertMarkColour;
    // Groups.
    case LVM_INSERTGROUP:
      return InsertGroup(w, s, static_cast<int64_t>(wparam), reinterpret_cast<const LListViewGroup*>(lparam));
    case LVM_SETGROUPINFO:
    case LVM_GETGROUPINFO: {
      auto* g = reinterpret_cast<LListViewGroup*>(lparam);
      LListGroup* group = GroupById(s, static_cast<int64_t>(wparam));
      if (!g || !group) return -1;
      if (message == LVM_GETGROUPINFO) {
        if (g->mask & LVGF_HEADER) CopyText(group->header, g->header, g->headerMax);
        if (g->mask & LVGF_STATE) g->state = group->state & g->stateMask;
        if (g->mask & LVGF_GROUPID) g->groupId = group->id;
        return group->id;
      }
      if (g->mask & LVGF_HEADER) group->header = g->header ? g->header : u"";
      if (g->mask & LVGF_STATE) group->state = (group->state & ~g->stateMask) | (g->state & g->stateMask);
      Changed(w, s);
      return group->id;
    }
    case LVM_REMOVEGROUP: {
      auto it = std::find_if(s->groups.begin(), s->groups.end(),
                             [&](const LListGroup& g) { return g.id == static_cast<int64_t>(wparam); });
      if (it == s->groups.end()) return -1;
      // Only the group goes; the items stay in the list and keep the id they were given.
      s->groups.erase(it);
      Changed(w, s);
      return static_cast<int64_t>(wparam);
    }
    case LVM_REMOVEALLGROUPS:
      s->groups.clear();
      Changed(w, s);
      return 1;
    case LVM_HASGROUP:
      return GroupById(s, static_cast<int64_t>(wparam)) ? 1 : 0;
    case LVM_ENABLEGROUPVIEW: {
      const bool on = wparam != 0;
      if (on == s->groupView) return 0;
      s->groupView = on;
      // Group headings take up rows of their own, so an old topRow would point at a different
      // place once they come or go.
      s->topRow = 0;
      Changed(w, s);
      return 1;
    }
    case LVM_ISGROUPVIEWENABLED:
      return s->groupView ? 1 : 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
