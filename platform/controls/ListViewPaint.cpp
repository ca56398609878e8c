// Painting the list view: background and watermark, the rows or icon
// cells with check boxes, selection and texts, group titles, grid lines
// and the insert mark, asking the parent at each custom-draw stage.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/ListViewState.h"

namespace controls {
namespace {

// Paints the list in a fixed order: background, watermark, rows or icon cells, then the insert
// mark over them. PaintListView gathers what the helpers share in one LPaintRun and asks the
// parent before any item is drawn. That answer decides whether PaintItem asks again for each item,
// and an item's answer decides whether each report cell is asked about. The parent replies through
// CDRF_* bits and through the colours it writes into the record.
constexpr int32_t kCellPadding = 6;
// Colours are in 0x00BBGGRR order: 0xFFE8CC is red CC, green E8 and blue FF.
constexpr uint32_t kSelectedFace = 0xFFE8CC;     // light blue, focused list
constexpr uint32_t kSelectedIdle = 0xE5E5E5;     // grey while another window has the focus
constexpr uint32_t kCheckEdge = 0x333333;
constexpr uint32_t kCheckMark = 0x000000;
constexpr uint32_t kGroupText = 0x993300;
constexpr uint32_t kGridColour = 0xF0F0F0;

struct LPaintRun {
  PlatformWindow w;
  LListViewState* s;
  PlatformDc dc;
  bool focused;
  // Asked of the header once per paint: the columns in display order and
  // each one's left edge in the view.
  const std::vector<int32_t>& order;
  // Indexed by column number, not by place in the display order.
  std::vector<int32_t> lefts;
};

// The message is sent, not posted, so the parent can change colours in cd before this returns.
// Without a parent the default answer makes callers draw everything themselves.
int64_t AskParent(const LPaintRun& run, LNotifyListViewCustomDraw* cd) {
  PlatformWindow parent = ParentOf(run.w);
  if (!parent) return CDRF_DODEFAULT;
  cd->draw.header = {run.w, static_cast<uint64_t>(PlatformGetWindowLong(run.w, GWLP_ID)), NM_CUSTOMDRAW};
  cd->draw.dc = run.dc;
  return PlatformSendMessage(parent, WM_NOTIFY, cd->draw.header.id, reinterpret_cast<int64_t>(cd));
}

void PaintCheckBox(PlatformDc dc, const LRect& r, bool checked) {
  PlatformFillRect(dc, r, SharedBrush(0xFFFFFF));
  PlatformFrameRect(dc, r, SharedBrush(kCheckEdge));
  if (!checked) return;
  // A tick of two strokes, two pixels thick.
  PlatformGdiObject old = PlatformSelectObject(dc, SharedPen(kCheckMark));
  // Fixed offsets, not scaled to the box: from (3,6) down to (5,8) and up to (10,3), then the same
  // one pixel lower.
  for (int32_t t = 0; t < 2; ++t) {
    PlatformMoveTo(dc, r.left + 3, r.top + 6 + t, nullptr);
    PlatformLineTo(dc, r.left + 5, r.top + 8 + t);
    PlatformLineTo(dc, r.left + 10, r.top + 3 + t);
  }
  PlatformSelectObject(dc, old);
}

// The rectangle is taken by value because PlatformDrawText gets its address. Padding can turn a
// narrow cell inside out, as 10 pixels less 6 on both sides, and then nothing is drawn.
void PaintText(PlatformDc dc, const std::u16string& text, LRect r, uint32_t align) {
  if (text.empty() || r.right <= r.left) return;
  // Without DT_MODIFYSTRING the text is only read.
  PlatformDrawText(dc, const_cast<char16_t*>(text.data()), static_cast<int32_t>(text.size()), &r,
                   align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

uint32_t AlignOf(int32_t format) {
  // The mask comes first because a format can hold other LVCFMT_* bits beside the alignment.
  switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

void PaintItem(const LPaintRun& run, int32_t item, bool notifyItems) {
  PlatformWindow w = run.w;
  LListViewState* s = run.s;
  const LListEntry& e = s->items[static_cast<size_t>(item)];
  LRect bounds;
  if (!ItemRect(w, s, item, LVIR_BOUNDS, &bounds)) return;
  // A selected item in an unfocused list counts as selected here only with LVS_SHOWSELALWAYS, and
  // CDIS_SELECTED below reports this shown state, not the stored one.
  const bool selected = (e.state & LVIS_SELECTED) && (run.focused || (StyleOf(w) & LVS_SHOWSELALWAYS));
  LNotifyListViewCustomDraw cd;
  cd.draw.rect = bounds;
  cd.draw.itemSpec = static_cast<uint64_t>(item);
  cd.draw.itemParam = e.param;
  cd.draw.itemState = (selected ? CDIS_SELECTED : 0) | (item == s->hot ? CDIS_HOT : 0) |
                      ((e.state & LVIS_FOCUSED) && run.focused ? CDIS_FOCUS : 0);
  // Seeded with the list's colours, so a parent that leaves them alone gets the normal look.
  cd.textColour = s->textColour;
  cd.textBackColour = s->textBackground;
  int64_t answer = CDRF_DODEFAULT;
  if (notifyItems) {
    cd.draw.drawStage = CDDS_ITEMPREPAINT;
    answer = AskParent(run, &cd);
    // Skipping also drops the item's grid line and its post-paint stage.
    if (answer & CDRF_SKIPDEFAULT) return;
  }
  const bool showSelection = selected && !(answer & LVCDRF_NOSELECT);
  LRect selection;
  ItemRect(w, s, item, LVIR_SELECTBOUNDS, &selection);
  // A shown selection wins over the text background. With CLR_NONE or CLR_DEFAULT nothing is
  // filled, and the background and watermark stay visible behind the text.
  if (showSelection) PlatformFillRect(run.dc, selection, SharedBrush(run.focused ? kSelectedFace : kSelectedIdle));
  else if (cd.textBackColour != CLR_NONE && cd.textBackColour != CLR_DEFAULT)
    PlatformFillRect(run.dc, selection, SharedBrush(cd.textBackColour));
  if (s->exStyle & LVS_EX_CHECKBOXES)
    PaintCheckBox(run.dc, CheckBoxRect(w, s, item), StateImageIndexOf(e.state) == 2);
  PlatformSetTextColor(run.dc, cd.textColour);
  if (!IsReport(w)) {
    LRect label;
    ItemRect(w, s, item, LVIR_LABEL, &label);
    // TextOf returns a const reference; the copy supplies the writable buffer PlatformDrawText
    // takes.
    std::u16string t = TextOf(e, 0);
    PlatformDrawText(run.dc, t.data(), static_cast<int32_t>(t.size()), &label,
                     DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
  } else {
    LRect label;
    ItemRect(w, s, item, LVIR_LABEL, &label);
    for (int32_t column : run.order) {
      const LListColumn& col = s->columns[static_cast<size_t>(column)];
      // The stored edges start at 0, so the row's own left edge shifts them: bounds.left -20, edge
      // 50 and width 80 give a cell from 30 to 110.
      const int32_t left = bounds.left + run.lefts[static_cast<size_t>(column)];
      const LRect cell = column == 0 ? label : LRect{left, bounds.top, left + col.width, bounds.bottom};
      if (answer & CDRF_NOTIFYSUBITEMDRAW) {
        // A fresh copy for each cell keeps a colour the parent sets for one cell from leaking into
        // the next.
        LNotifyListViewCustomDraw sub = cd;
        sub.draw.drawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        sub.draw.rect = cell;
        sub.subItem = column;
        if (AskParent(run, &sub) & CDRF_SKIPDEFAULT) continue;
        PlatformSetTextColor(run.dc, sub.textColour);
      }
      // Text is looked up by the column's sub-item, which can differ from its column number.
      PaintText(run.dc, TextOf(e, col.subItem), {cell.left + kCellPadding, cell.top, cell.right - kCellPadding, cell.bottom},
                AlignOf(col.format));
    }
  }
  if (s->exStyle & LVS_EX_GRIDLINES)
    PlatformFillRect(run.dc, {bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom}, SharedBrush(kGridColour));
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.draw.drawStage = CDDS_ITEMPOSTPAINT;
    AskParent(run, &cd);
  }
}

// Asks the parent even when it did not want item notifications. The left edge follows scrollX
// while the right edge stays at the client's.
void PaintGroupTitle(const LPaintRun& run, const LListGroup& g, int32_t top) {
  LRect c;
  PlatformGetClientRect(run.w, &c);
  LNotifyListViewCustomDraw cd;
  cd.itemType = LVCDI_GROUP;
  cd.draw.drawStage = CDDS_ITEMPREPAINT;
  cd.draw.rect = {-run.s->scrollX, top, c.right, top + kListRowHeight};
  cd.draw.itemSpec = static_cast<uint64_t>(g.id);
  if (AskParent(run, &cd) & CDRF_SKIPDEFAULT) return;
  PlatformSetTextColor(run.dc, kGroupText);
  // Read back after the parent's answer, so a rectangle it changed moves the title and its rule.
  const LRect r = cd.draw.rect;
  PaintText(run.dc, g.header, {r.left + kCellPadding, r.top, r.right, r.bottom - 2}, DT_LEFT);
  PlatformFillRect(run.dc, {r.left + kCellPadding, r.bottom - 2, r.right - kCellPadding, r.bottom - 1},
                   SharedBrush(run.s->outlineColour));
}

// Sits unscaled in the bottom right corner; one larger than the client loses its top and left
// parts.
void PaintWatermark(const LPaintRun& run, const LRect& client) {
  LBitmapFacts facts;
  if (!run.s->watermark || !PlatformGetBitmapFacts(run.s->watermark, &facts)) return;
  PlatformDc source = PlatformCreateCompatibleDc(run.dc);
  PlatformGdiObject old = PlatformSelectObject(source, run.s->watermark);
  PlatformBitBlt(run.dc, client.right - facts.width, client.bottom - facts.height, facts.width, facts.height, source, 0,
                 0, SRCCOPY);
  // The bitmap must leave the memory DC before that DC is deleted.
  PlatformSelectObject(source, old);
  PlatformDeleteDc(source);
}

}  // namespace

void PaintListView(PlatformWindow w, LListViewState* s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  const LRect client = paint.client();
  LPaintRun run{w, s, dc, PlatformGetFocus() == w, ColumnOrder(*s), {}};
  run.lefts.resize(s->columns.size());
  // With display order 1, 0 and widths 80 for column 0 and 50 for column 1, lefts becomes 50 for
  // column 0 and 0 for column 1.
  for (int32_t x = 0; int32_t column : run.order) {
    run.lefts[static_cast<size_t>(column)] = x;
    x += s->columns[static_cast<size_t>(column)].width;
  }
  if (s->background != CLR_NONE) PlatformFillRect(dc, client, SharedBrush(s->background));
  else PlatformFillRect(dc, client, ControlBrush(w, dc, WM_CTLCOLORSTATIC, COLOR_WINDOW));
  PaintWatermark(run, client);
  LNotifyListViewCustomDraw cd;
  cd.draw.drawStage = CDDS_PREPAINT;
  cd.draw.rect = client;
  const int64_t answer = AskParent(run, &cd);
  // Background and watermark are already down here, and no font has been selected that would need
  // restoring.
  if (answer & CDRF_SKIPDEFAULT) return;
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  PlatformSetBkMode(dc, TRANSPARENT);
  const bool notifyItems = (answer & CDRF_NOTIFYITEMDRAW) != 0;
  if (IsReport(w)) {
    const int32_t top = HeaderHeight(w, *s);
    PlatformSaveDc(dc);
    // Keeps rows from painting over the header; the restore after the loop lifts the clip again.
    PlatformIntersectClipRect(dc, client.left, top, client.right, client.bottom);
    const auto& rows = Rows(s);
    // The extra one covers a partly visible last row: 176 pixels at a row height of 20 give 8
    // whole rows and a ninth cut off.
    const int32_t last = std::min<int32_t>(static_cast<int32_t>(rows.size()),
                                           s->topRow + (client.Height() - top) / kListRowHeight + 1);
    for (int32_t r = s->topRow; r < last; ++r) {
      const LListRow& row = rows[static_cast<size_t>(r)];
      if (row.group) PaintGroupTitle(run, s->groups[static_cast<size_t>(row.index)], top + (r - s->topRow) * kListRowHeight);
      else PaintItem(run, row.index, notifyItems);
    }
    PlatformRestoreDc(dc, -1);
  } else {
    for (int32_t i = 0; i < static_cast<int32_t>(s->items.size()); ++i) {
      LRect r;
      ItemRect(w, s, i, LVIR_BOUNDS, &r);
      if (r.bottom <= client.top || r.top >= client.bottom) continue;
      PaintItem(run, i, notifyItems);
    }
  }
  LRect mark;
  if (s->insertMark.item >= 0 &&
      PlatformSendMessage(w, LVM_GETINSERTMARKRECT, 0, reinterpret_cast<int64_t>(&mark)))
    PlatformFillRect(dc, mark, SharedBrush(s->insertMarkColour));
  // The original font is back in the DC before the parent's post-paint turn.
  PlatformSelectObject(dc, oldFont);
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.draw.drawStage = CDDS_POSTPAINT;
    AskParent(run, &cd);
  }
}

}  // namespace controls
