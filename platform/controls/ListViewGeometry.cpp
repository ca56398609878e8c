// Where the list view's items, columns and check boxes are.
#include <algorithm>

#include "platform/controls/ControlCommon.h"
#include "platform/controls/ListViewState.h"

namespace controls {
namespace {

// Computes where items, columns and check boxes sit in client coordinates, and maps a point back
// to an item and column. Report geometry rests on a cached row list, in which group headings take
// rows of their own, and on a cached column display order; the icon view is a grid worked out from
// the client width. ItemRect is the base: CheckBoxRect, SubItemRect and HitTest build on its
// rectangles, so drawing offsets and hit testing agree. The state is passed as a mutable pointer
// because asking for a row may rebuild the cache.
constexpr int32_t kCheckCell = 20;  // the check box and its margins
constexpr int32_t kIndentWidth = 16;
constexpr int32_t kIconSize = 32;

}  // namespace

uint32_t ViewOf(PlatformWindow w) { return StyleOf(w) & LVS_TYPEMASK; }

// Small icons and lists are shown as reports here: one line per item.
bool IsReport(PlatformWindow w) { return ViewOf(w) != LVS_ICON; }

int32_t HeaderHeight(PlatformWindow w, const LListViewState& s) {
  return IsReport(w) && s.header && !(StyleOf(w) & LVS_NOCOLUMNHEADER) ? kHeaderHeight : 0;
}

// Rebuilds only when rowsStale is set, so code that changes the items, the groups or groupView
// must set that flag. The returned reference is to the cache itself, and the next rebuild
// overwrites it.
const std::vector<LListRow>& Rows(LListViewState* s) {
  if (!s->rowsStale) return s->rows;
  s->rows.clear();
  const int32_t count = static_cast<int32_t>(s->items.size());
  if (!s->groupView) {
    s->rows.reserve(s->items.size());
    for (int32_t i = 0; i < count; ++i) s->rows.push_back({false, i});
  } else {
    // Items in no known group are not shown while groups are.
    for (size_t g = 0; g < s->groups.size(); ++g) {
      // A hidden group loses its heading and its items, while a collapsed one below keeps the
      // heading row.
      if (s->groups[g].state & LVGS_HIDDEN) continue;
      s->rows.push_back({true, static_cast<int32_t>(g)});
      if (s->groups[g].state & LVGS_COLLAPSED) continue;
      for (int32_t i = 0; i < count; ++i)
        if (s->items[static_cast<size_t>(i)].groupId == s->groups[g].id) s->rows.push_back({false, i});
    }
  }
  s->rowsStale = false;
  return s->rows;
}

// Without groups, row and item index are the same number. With groups the rows are searched, and
// an item in a hidden, collapsed or unknown group gives -1.
int32_t RowOfItem(LListViewState* s, int32_t item) {
  const auto& rows = Rows(s);
  if (!s->groupView) return item >= 0 && item < static_cast<int32_t>(rows.size()) ? item : -1;
  for (size_t r = 0; r < rows.size(); ++r)
    if (!rows[r].group && rows[r].index == item) return static_cast<int32_t>(r);
  return -1;
}

const std::vector<int32_t>& ColumnOrder(const LListViewState& s) { return s.order; }

// Has to run after the number of columns changes, since ColumnLeft uses these entries to index the
// columns. If there is no header or it does not answer, the columns fall back to index order.
void RefreshColumnOrder(LListViewState* s) {
  s->order.resize(s->columns.size());
  if (s->header && !s->order.empty() &&
      PlatformSendMessage(s->header, HDM_GETORDERARRAY, s->order.size(), reinterpret_cast<int64_t>(s->order.data())))
    return;
  for (size_t i = 0; i < s->order.size(); ++i) s->order[i] = static_cast<int32_t>(i);
}

// Adds up the widths of the columns displayed before this one. With widths 100 and 60 and order
// {1, 0}, column 0 starts at 60.
int32_t ColumnLeft(const LListViewState& s, int32_t column) {
  int32_t x = 0;
  for (int32_t c : ColumnOrder(s)) {
    if (c == column) return x;
    x += s.columns[static_cast<size_t>(c)].width;
  }
  return x;
}

int32_t ColumnsWidth(const LListViewState& s) {
  int32_t total = 0;
  for (const LListColumn& c : s.columns) total += c.width;
  return total;
}

int32_t IconColumns(PlatformWindow w, const LListViewState& s) {
  LRect c;
  PlatformGetClientRect(w, &c);
  // Both lower bounds matter: the inner one prevents division by zero, the outer one keeps a
  // narrow window at one column, because ItemRect divides by the result.
  return std::max(1, c.Width() / std::max(1, s.iconSpacingX));
}

LRect CheckBoxRect(PlatformWindow w, LListViewState* s, int32_t item) {
  LRect bounds;
  // ItemRect also validates the index, so it must succeed before items is read below.
  if (!(s->exStyle & LVS_EX_CHECKBOXES) || !ItemRect(w, s, item, LVIR_BOUNDS, &bounds)) return {};
  if (IsReport(w)) {
    const int32_t x = bounds.left + ColumnLeft(*s, 0) + 4 + s->items[static_cast<size_t>(item)].indent * kIndentWidth;
    const int32_t y = bounds.top + (bounds.Height() - kListCheckSize) / 2;
    return {x, y, x + kListCheckSize, y + kListCheckSize};
  }
  return {bounds.left + 2, bounds.top + 2, bounds.left + 2 + kListCheckSize, bounds.top + 2 + kListCheckSize};
}

bool ItemRect(PlatformWindow w, LListViewState* s, int32_t item, int32_t code, LRect* out) {
  if (item < 0 || item >= static_cast<int32_t>(s->items.size())) return false;
  const LListEntry& e = s->items[static_cast<size_t>(item)];
  if (IsReport(w)) {
    const int32_t row = RowOfItem(s, item);
    if (row < 0) return false;
    // topRow counts rows, headings included, while scrollX is in pixels. Rows scrolled off above
    // get a top smaller than the header height.
    const int32_t top = HeaderHeight(w, *s) + (row - s->topRow) * kListRowHeight;
    const int32_t left = -s->scrollX;
    const LRect bounds{left, top, left + ColumnsWidth(*s), top + kListRowHeight};
    const int32_t first = left + ColumnLeft(*s, 0);
    const int32_t firstRight = first + (s->columns.empty() ? 0 : s->columns[0].width);
    int32_t iconLeft = first + e.indent * kIndentWidth + ((s->exStyle & LVS_EX_CHECKBOXES) ? kCheckCell : 0);
    // Keeps the icon inside the first column. With first at 0, a width of 30, indent 1 and a check
    // box, 16 + 20 = 36 is cut to 30, leaving an icon of no width.
    iconLeft = std::min(iconLeft, firstRight);
    const int32_t iconWidth = s->imageLists[LVSIL_SMALL] ? 16 : 0;
    const LRect icon{iconLeft, top, std::min(iconLeft + iconWidth, firstRight), bounds.bottom};
    const LRect label{icon.right, top, std::max(icon.right, firstRight), bounds.bottom};
    switch (code) {
      case LVIR_BOUNDS:
        *out = bounds;
        return true;
      case LVIR_ICON:
        *out = icon;
        return true;
      case LVIR_LABEL:
        *out = label;
        return true;
      case LVIR_SELECTBOUNDS:
        *out = (s->exStyle & LVS_EX_FULLROWSELECT) ? bounds : LRect{icon.left, top, label.right, bounds.bottom};
        return true;
      default:
        return false;
    }
  }
  const int32_t columns = IconColumns(w, *s);
  // Items fill the grid row by row: with 3 columns, item 7 is in grid column 1, row 2.
  const int32_t x = (item % columns) * s->iconSpacingX - s->scrollX;
  const int32_t y = (item / columns) * s->iconSpacingY - s->scrollY;
  const LRect bounds{x, y, x + s->iconSpacingX, y + s->iconSpacingY};
  const int32_t iconLeft = x + (s->iconSpacingX - kIconSize) / 2;
  const LRect icon{iconLeft, y + 2, iconLeft + kIconSize, y + 2 + kIconSize};
  const LRect label{x + 2, icon.bottom + 2, bounds.right - 2, bounds.bottom - 2};
  switch (code) {
    case LVIR_BOUNDS:
    case LVIR_SELECTBOUNDS:
      *out = bounds;
      return true;
    case LVIR_ICON:
      *out = icon;
      return true;
    case LVIR_LABEL:
      *out = label;
      return true;
    default:
      return false;
  }
}

// Column 0 takes ItemRect's answer, so LVIR_BOUNDS there means the whole row. For other columns
// the code is ignored and the full cell is returned.
bool SubItemRect(PlatformWindow w, LListViewState* s, int32_t item, int32_t column, int32_t code, LRect* out) {
  if (column == 0) return ItemRect(w, s, item, code, out);
  if (!IsReport(w) || column < 0 || column >= static_cast<int32_t>(s->columns.size())) return false;
  LRect bounds;
  if (!ItemRect(w, s, item, LVIR_BOUNDS, &bounds)) return false;
  const int32_t left = bounds.left + ColumnLeft(*s, column);
  *out = {left, bounds.top, left + s->columns[static_cast<size_t>(column)].width, bounds.bottom};
  return true;
}

int32_t HitTest(PlatformWindow w, LListViewState* s, LPoint p, uint32_t* flags, int32_t* column) {
  *flags = LVHT_NOWHERE;
  *column = 0;
  LRect c;
  PlatformGetClientRect(w, &c);
  // Rejecting points over the header also keeps the division below from truncating a small
  // negative offset to 0, which would hit the top row.
  if (!Inside(c, p.x, p.y) || p.y < HeaderHeight(w, *s)) return -1;
  int32_t item = -1;
  if (IsReport(w)) {
    const int32_t row = s->topRow + (p.y - HeaderHeight(w, *s)) / kListRowHeight;
    const auto& rows = Rows(s);
    if (row < 0 || row >= static_cast<int32_t>(rows.size()) || rows[static_cast<size_t>(row)].group) return -1;
    item = rows[static_cast<size_t>(row)].index;
  } else {
    const int32_t columns = IconColumns(w, *s);
    const int32_t x = p.x + s->scrollX, y = p.y + s->scrollY;
    // The strip right of the last full column belongs to no item. With 3 columns of 75, x = 230
    // would otherwise divide to 3 and pick the first item of the next line.
    if (x < 0 || y < 0 || x >= columns * s->iconSpacingX) return -1;
    item = (y / s->iconSpacingY) * columns + x / s->iconSpacingX;
    if (item >= static_cast<int32_t>(s->items.size())) return -1;
  }
  LRect part;
  // The check box is tested first, so it wins wherever it overlaps the icon or label. In the icon
  // view, the rest of the cell counts as the icon.
  if (Inside(CheckBoxRect(w, s, item), p.x, p.y)) {
    *flags = LVHT_ONITEMSTATEICON;
  } else if (ItemRect(w, s, item, LVIR_ICON, &part) && Inside(part, p.x, p.y)) {
    *flags = LVHT_ONITEMICON;
  } else if (ItemRect(w, s, item, LVIR_LABEL, &part) && Inside(part, p.x, p.y)) {
    *flags = LVHT_ONITEMLABEL;
  } else if (IsReport(w) && ItemRect(w, s, item, LVIR_BOUNDS, &part) && Inside(part, p.x, p.y)) {
    // Beyond the first column: on the item only where rows select whole.
    *flags = (s->exStyle & LVS_EX_FULLROWSELECT) ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
  } else if (!IsReport(w)) {
    *flags = LVHT_ONITEMICON;
  }
  // The loop must not stop at the first match: column 0 matches across the whole row, and a later
  // column that contains the point then replaces it.
  if (IsReport(w))
    for (int32_t col = 0; col < static_cast<int32_t>(s->columns.size()); ++col)
      if (SubItemRect(w, s, item, col, LVIR_BOUNDS, &part) && p.x >= part.left && p.x < part.right) *column = col;
  // The column may be set even when the result is -1, as for a point in a later column without
  // full row select.
  return *flags == LVHT_NOWHERE ? -1 : item;
}

const std::u16string& TextOf(const LListEntry& e, int32_t subItem) {
  // Static, so that a reference can be returned when the item has no text for that column.
  static const std::u16string empty;
  return subItem >= 0 && static_cast<size_t>(subItem) < e.texts.size() ? e.texts[static_cast<size_t>(subItem)] : empty;
}

}  // namespace controls
