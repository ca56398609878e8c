// "SysHeader32". Items sit left to right in their display order, each as
// wide as its width; a click on an item tells the parent, a drag on the
// last few pixels of an item resizes it.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/Header.h"
#include "platform/controls/StatusBar.h"  // NM_RCLICK and its record

namespace controls {
namespace {

constexpr int32_t kDividerGrip = 4;  // pixels each side of a divider that start a resize
// Kept free at the left and right of an item, before its bitmap and text are placed.
constexpr int32_t kTextPadding = 6;
constexpr uint32_t kHeaderFace = 0xFFFFFF;
constexpr uint32_t kHeaderHot = 0xF7EAD9;
constexpr uint32_t kHeaderPressed = 0xF0DCBC;
constexpr uint32_t kHeaderLine = 0xE5E5E5;
constexpr uint32_t kArrowColour = 0x8B8B8B;

struct LHeaderEntry {
  int32_t width = 0;
  std::u16string text;
  int32_t format = HDF_LEFT | HDF_STRING;
  int64_t param = 0;
  PlatformGdiObject bitmap = 0;
  int32_t image = 0;
};

// The order vector holds each index of items exactly once, so both have the same size; painting
// and measuring index items through it without a check. The hot, pressed and tracking fields are
// item indexes, not display positions, and -1 means none.
struct LHeaderState {
  std::vector<LHeaderEntry> items;
  std::vector<int32_t> order;  // display position -> item index
  PlatformGdiObject font = 0;
  int32_t hot = -1;
  int32_t pressed = -1;   // item held down for a click
  int32_t tracking = -1;  // item whose divider is dragged
  // The mouse x and the item's width when the drag began. Each move computes the width from these
  // two, so steps the parent refuses do not add up to an error.
  int32_t trackStart = 0;
  int32_t trackWidth = 0;
};

// Adds up widths in display order until the item is reached. With widths 50 and 80 and order {1,
// 0}, item 0 spans 80 to 130. An index that is not in the order gives an empty rectangle.
LRect ItemRect(PlatformWindow w, const LHeaderState& s, int32_t index) {
  LRect c;
  PlatformGetClientRect(w, &c);
  int32_t x = 0;
  for (int32_t at : s.order) {
    const int32_t width = std::max(s.items[static_cast<size_t>(at)].width, 0);
    if (at == index) return {x, 0, x + width, c.bottom};
    x += width;
  }
  return {};
}

// The item under x, and whether x is on its right divider.
int32_t HitTest(PlatformWindow w, const LHeaderState& s, int32_t x, int32_t y, uint32_t* flags) {
  LRect c;
  PlatformGetClientRect(w, &c);
  *flags = HHT_NOWHERE;
  if (y < 0 || y >= c.bottom) return -1;
  // Dividers first, last item first, so a zero-width item can be widened.
  for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
    const LRect r = ItemRect(w, s, *it);
    // The grip reaches into the next item as well: a divider at 100 answers for x from 96 to 103.
    // If an item of width 0 follows it, both dividers lie at 100 and the later one wins, which
    // lets the user drag it open again.
    if (x >= r.right - kDividerGrip && x < r.right + kDividerGrip) {
      *flags = HHT_ONDIVIDER;
      return *it;
    }
  }
  for (int32_t at : s.order) {
    if (Inside(ItemRect(w, s, at), x, y)) {
      *flags = HHT_ONHEADER;
      return at;
    }
  }
  return -1;
}

// Sends synchronously, so the record can live on the stack; the parent must not keep its address.
// The result is the parent's answer, and callers that ask permission read 0 as consent, which is
// also what a header without a parent gets.
int64_t Notify(PlatformWindow w, int32_t code, int32_t item, LHeaderItem* data = nullptr) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return 0;
  LNotifyHeaderItem n;
  n.header = {w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), code};
  n.item = item;
  n.itemData = data;
  return PlatformSendMessage(parent, WM_NOTIFY, n.header.id, reinterpret_cast<int64_t>(&n));
}

// Fills just the fields the mask asks for. The display position is not part of an entry, so
// HDM_GETITEMW adds it itself.
void CopyOut(const LHeaderEntry& e, LHeaderItem* out) {
  if (out->mask & HDI_WIDTH) out->width = e.width;
  if (out->mask & HDI_FORMAT) out->format = e.format;
  if (out->mask & HDI_LPARAM) out->param = e.param;
  if (out->mask & HDI_BITMAP) out->bitmap = e.bitmap;
  if (out->mask & HDI_IMAGE) out->image = e.image;
  if ((out->mask & HDI_TEXT) && out->text && out->textMax > 0) {
    // One place is kept for the terminator: textMax 5 turns "Description" into "Desc". The check
    // for textMax above 0 keeps the subtraction from going negative and becoming a huge size.
    const size_t n = std::min(e.text.size(), static_cast<size_t>(out->textMax - 1));
    std::copy_n(e.text.data(), n, out->text);
    out->text[n] = u'\0';
  }
}

// Fields outside the mask keep their value. A negative width becomes 0, and HDI_TEXT with a null
// pointer empties the title.
void CopyIn(const LHeaderItem& in, LHeaderEntry* e) {
  if (in.mask & HDI_WIDTH) e->width = std::max(in.width, 0);
  if (in.mask & HDI_FORMAT) e->format = in.format;
  if (in.mask & HDI_LPARAM) e->param = in.param;
  if (in.mask & HDI_BITMAP) e->bitmap = in.bitmap;
  if (in.mask & HDI_IMAGE) e->image = in.image;
  if (in.mask & HDI_TEXT) e->text = in.text ? std::u16string(in.text) : std::u16string();
}

// A small filled triangle above the text's middle: up for HDF_SORTUP.
void PaintSortArrow(PlatformDc dc, const LRect& r, bool up) {
  const int32_t cx = (r.left + r.right) / 2;
  for (int32_t row = 0; row < 4; ++row) {
    // Row 0 is one pixel wide and each further row two wider, up to 7. Pointing up, the rows go
    // down from top + 1; pointing down, they go up from top + 4, so the widest is on top.
    const int32_t y = up ? r.top + 1 + row : r.top + 4 - row;
    PlatformFillRect(dc, {cx - row, y, cx + row + 1, y + 1}, SharedBrush(kArrowColour));
  }
}

void PaintBitmap(PlatformDc dc, PlatformGdiObject bitmap, int32_t x, int32_t y) {
  LBitmapFacts facts;
  if (!bitmap || !PlatformGetBitmapFacts(bitmap, &facts)) return;
  // A bitmap can be a blit source only while selected into a memory DC. The old object goes back
  // before that DC is deleted, so the caller's bitmap is not left selected in it.
  PlatformDc source = PlatformCreateCompatibleDc(dc);
  PlatformGdiObject old = PlatformSelectObject(source, bitmap);
  // Here y is the middle line: a bitmap 16 high around y 12 starts at 4.
  PlatformBitBlt(dc, x, y - facts.height / 2, facts.width, facts.height, source, 0, 0, SRCCOPY);
  PlatformSelectObject(source, old);
  PlatformDeleteDc(source);
}

void Paint(PlatformWindow w, const LHeaderState& s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  PlatformFillRect(dc, paint.client(), SharedBrush(kHeaderFace));
  PlatformGdiObject old = PlatformSelectObject(dc, FontOr(s.font));
  PlatformSetBkMode(dc, TRANSPARENT);
  PlatformSetTextColor(dc, PlatformGetSysColor(COLOR_WINDOWTEXT));
  for (int32_t at : s.order) {
    const LHeaderEntry& e = s.items[static_cast<size_t>(at)];
    const LRect r = ItemRect(w, s, at);
    // Without this, an item of width 0 would draw its divider line over the last pixel of the item
    // before it.
    if (r.Width() <= 0) continue;
    // Pressed wins when an item is both pressed and hot.
    if (at == s.pressed || at == s.hot)
      PlatformFillRect(dc, r, SharedBrush(at == s.pressed ? kHeaderPressed : kHeaderHot));
    PlatformFillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, SharedBrush(kHeaderLine));
    if (e.format & (HDF_SORTUP | HDF_SORTDOWN)) PaintSortArrow(dc, r, (e.format & HDF_SORTUP) != 0);
    LRect text{r.left + kTextPadding, r.top, r.right - kTextPadding, r.bottom};
    if ((e.format & HDF_BITMAP) && e.bitmap) {
      LBitmapFacts facts;
      if (PlatformGetBitmapFacts(e.bitmap, &facts)) {
        // The bitmap takes its width plus a gap of 2 from its side of the text rectangle. In an
        // item from 0 to 100, a bitmap 16 wide on the left is drawn at 6 and the text starts at
        // 24.
        const bool right = (e.format & HDF_BITMAP_ON_RIGHT) != 0;
        PaintBitmap(dc, e.bitmap, right ? text.right - facts.width : text.left, (r.top + r.bottom) / 2);
        (right ? text.right : text.left) += right ? -(facts.width + 2) : facts.width + 2;
      }
    }
    const uint32_t align = (e.format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                           : (e.format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                         : DT_LEFT;
    std::u16string t = e.text;
    PlatformDrawText(dc, t.data(), static_cast<int32_t>(t.size()), &text,
                     align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // The bottom line comes last because the item fills reach down to the same row.
  PlatformFillRect(dc, {0, paint.client().bottom - 1, paint.client().right, paint.client().bottom},
                   SharedBrush(kHeaderLine));
  PlatformSelectObject(dc, old);
}

void Redraw(PlatformWindow w) { PlatformInvalidateRect(w, nullptr, true); }

int32_t Insert(PlatformWindow w, LHeaderState* s, int64_t index, const LHeaderItem* in) {
  if (!in) return -1;
  const int32_t count = static_cast<int32_t>(s->items.size());
  // Clamped as 64 bits before narrowing, so a large index appends and a negative one inserts at
  // the front.
  const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(index, 0, count));
  LHeaderEntry e;
  CopyIn(*in, &e);
  s->items.insert(s->items.begin() + at, e);
  // Entries at or after the new index have moved up by one, so the order must follow before the
  // new index goes in. Inserting at 1 into order {2, 0, 1} first gives {3, 0, 2}, then {3, 1, 0,
  // 2}.
  for (int32_t& o : s->order)
    if (o >= at) ++o;
  // A new item shows at its index's place, or at its order when given.
  int32_t place = at;
  if (in->mask & HDI_ORDER) place = std::clamp(in->order, 0, count);
  s->order.insert(s->order.begin() + std::min(place, count), at);
  Redraw(w);
  return at;
}

bool Delete(PlatformWindow w, LHeaderState* s, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(s->items.size())) return false;
  const int32_t at = static_cast<int32_t>(index);
  s->items.erase(s->items.begin() + at);
  s->order.erase(std::remove(s->order.begin(), s->order.end(), at), s->order.end());
  // Closes the gap in the numbering: deleting item 0 from order {2, 0, 1} leaves {2, 1}, which
  // becomes {1, 0}.
  for (int32_t& o : s->order)
    if (o > at) --o;
  // These indexes may now name another item or lie past the end, so hover, press and drag are
  // dropped.
  s->hot = s->pressed = s->tracking = -1;
  Redraw(w);
  return true;
}

void EndTrack(PlatformWindow w, LHeaderState* s) {
  if (s->tracking < 0) return;
  const int32_t item = s->tracking;
  // Cleared before the capture is released, since the release brings WM_CAPTURECHANGED, which
  // calls EndTrack again while a drag is still marked. The notifications would then go out twice.
  s->tracking = -1;
  PlatformReleaseCapture();
  LHeaderItem changed;
  changed.mask = HDI_WIDTH;
  changed.width = s->items[static_cast<size_t>(item)].width;
  Notify(w, HDN_ENDTRACKW, item, &changed);
  Notify(w, HDN_ITEMCHANGEDW, item, &changed);
}

}  // namespace

// The state is attached at WM_NCCREATE and detached at WM_NCDESTROY; a message that finds none
// gets the default handling. Both cases are therefore dealt with before the switch that uses the
// state.
int64_t HeaderProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LHeaderState* s = StateOf<LHeaderState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LHeaderState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      DetachState<LHeaderState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    default:
      break;
  }
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the background is erased. Paint fills the whole client area itself, and a separate
      // erase would only flicker.
      return 1;
    case WM_PAINT:
      Paint(w, *s);
      return 0;
    case WM_SETFONT:
      s->font = static_cast<PlatformGdiObject>(wparam);
      if (lparam) Redraw(w);
      return 0;
    case WM_GETFONT:
      return static_cast<int64_t>(s->font);
    case WM_SIZE:
      Redraw(w);
      return 0;
    case WM_MOUSEMOVE: {
      const int32_t x = PointX(lparam), y = PointY(lparam);
      if (s->tracking >= 0) {
        // A drag begun at x 100 on a width of 80 gives 110 at x 130, and stops at 0 when the mouse
        // is at x 20 or further left.
        const int32_t width = std::max(0, s->trackWidth + x - s->trackStart);
        LHeaderEntry& e = s->items[static_cast<size_t>(s->tracking)];
        if (width != e.width) {
          LHeaderItem changed;
          changed.mask = HDI_WIDTH;
          changed.width = width;
          // A nonzero answer refuses this width only; the drag goes on and the next move asks
          // again.
          if (Notify(w, HDN_TRACKW, s->tracking, &changed) == 0) {
            e.width = width;
            Redraw(w);
          }
        }
        return 0;
      }
      uint32_t flags = 0;
      const int32_t hot = (StyleOf(w) & HDS_HOTTRACK) ? HitTest(w, *s, x, y, &flags) : -1;
      if (hot != s->hot) {
        s->hot = flags == HHT_ONHEADER ? hot : -1;
        Redraw(w);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      uint32_t flags = 0;
      const int32_t item = HitTest(w, *s, PointX(lparam), PointY(lparam), &flags);
      if (item < 0) return 0;
      if (flags == HHT_ONDIVIDER) {
        LHeaderItem start;
        start.mask = HDI_WIDTH;
        start.width = s->items[static_cast<size_t>(item)].width;
        if (Notify(w, HDN_BEGINTRACKW, item, &start) != 0) return 0;  // the parent forbids it
        s->tracking = item;
        s->trackStart = PointX(lparam);
        s->trackWidth = start.width;
      } else if (StyleOf(w) & HDS_BUTTONS) {
        // Only headers with HDS_BUTTONS record a press, and without one the button release sends
        // no HDN_ITEMCLICKW.
        s->pressed = item;
        Redraw(w);
      } else {
        return 0;
      }
      // Capture brings the moves and the release here even when the mouse leaves the header. Both
      // a drag and a press need it to end properly.
      PlatformSetCapture(w);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (s->tracking >= 0) {
        EndTrack(w, s);
        return 0;
      }
      if (s->pressed < 0) return 0;
      const int32_t item = s->pressed;
      // Reset before the release, as WM_CAPTURECHANGED clears it too; the local copy keeps the
      // item for the test below.
      s->pressed = -1;
      PlatformReleaseCapture();
      Redraw(w);
      uint32_t flags = 0;
      // A click counts only when the button comes up over the item it went down on, and not on a
      // divider. Moving away before releasing cancels it.
      if (HitTest(w, *s, PointX(lparam), PointY(lparam), &flags) == item && flags == HHT_ONHEADER)
        Notify(w, HDN_ITEMCLICKW, item);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      uint32_t flags = 0;
      const int32_t item = HitTest(w, *s, PointX(lparam), PointY(lparam), &flags);
      if (item >= 0 && flags == HHT_ONDIVIDER) {
        Notify(w, HDN_DIVIDERDBLCLICKW, item);
        return 0;
      }
      if (item < 0) return 0;
      // Quick clicks on an item are clicks each, so two quick ones sort twice.
      Notify(w, HDN_ITEMDBLCLICKW, item);
      // The second press of a double click arrives as this message in place of WM_LBUTTONDOWN.
      // Handling it as a press lets the following release report the second click.
      return HeaderProc(w, WM_LBUTTONDOWN, wparam, lparam);
    }
    case WM_RBUTTONUP: {
      // The list passes it on, so its parent can tell a click on the titles.
      PlatformWindow parent = ParentOf(w);
      if (!parent) return 0;
      LNotifyMouse n;
      n.header = {w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), NM_RCLICK};
      n.point = {PointX(lparam), PointY(lparam)};
      uint32_t flags = 0;
      // Goes through the signed 64-bit type so that -1, no item, sets all 64 bits.
      n.itemSpec = static_cast<uint64_t>(static_cast<int64_t>(HitTest(w, *s, n.point.x, n.point.y, &flags)));
      PlatformSendMessage(parent, WM_NOTIFY, n.header.id, reinterpret_cast<int64_t>(&n));
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture lost to another window ends the drag at the width reached so far, and the parent
      // still gets the end notifications.
      if (s->tracking >= 0) EndTrack(w, s);
      s->pressed = -1;
      return 0;
    case WM_MOUSELEAVE:
      s->hot = -1;
      Redraw(w);
      return 0;
    case HDM_GETITEMCOUNT:
      return static_cast<int64_t>(s->items.size());
    case HDM_INSERTITEMW:
      return Insert(w, s, static_cast<int64_t>(wparam), reinterpret_cast<const LHeaderItem*>(lparam));
    case HDM_DELETEITEM:
      return Delete(w, s, static_cast<int64_t>(wparam)) ? 1 : 0;
    case HDM_GETITEMW:
    case HDM_SETITEMW: {
      // The index is unsigned, so a negative one becomes huge and fails the same test.
      if (wparam >= s->items.size() || !lparam) return 0;
      auto* item = reinterpret_cast<LHeaderItem*>(lparam);
      LHeaderEntry& e = s->items[wparam];
      if (message == HDM_GETITEMW) {
        CopyOut(e, item);
        if (item->mask & HDI_ORDER)
          item->order = static_cast<int32_t>(std::find(s->order.begin(), s->order.end(), static_cast<int32_t>(wparam)) -
                                             s->order.begin());
        return 1;
      }
      // The parent is asked before anything is stored; a nonzero answer leaves the entry as it was
      // and the message returns 0.
      if (Notify(w, HDN_ITEMCHANGINGW, static_cast<int32_t>(wparam), item) != 0) return 0;
      CopyIn(*item, &e);
      Redraw(w);
      Notify(w, HDN_ITEMCHANGEDW, static_cast<int32_t>(wparam), item);
      return 1;
    }
    case HDM_GETITEMRECT:
      if (wparam >= s->items.size() || !lparam) return 0;
      *reinterpret_cast<LRect*>(lparam) = ItemRect(w, *s, static_cast<int32_t>(wparam));
      return 1;
    case HDM_HITTEST: {
      if (!lparam) return -1;
      auto* hit = reinterpret_cast<LHeaderHitTest*>(lparam);
      hit->item = HitTest(w, *s, hit->point.x, hit->point.y, &hit->flags);
      return hit->item;
    }
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<LHeaderLayout*>(lparam);
      if (!layout || !layout->rect || !layout->place) return 0;
      // A hidden header gets an empty place and leaves the list its full height. Otherwise a
      // rectangle with top 0 gives a place from 0 to 24 and has its own top moved to 24.
      const int32_t height = (StyleOf(w) & HDS_HIDDEN) ? 0 : kHeaderHeight;
      *layout->place = {layout->rect->left, layout->rect->top, layout->rect->right, layout->rect->top + height};
      layout->rect->top += height;
      return 1;
    }
    case HDM_ORDERTOINDEX:
      // A position past the end is answered with itself.
      return wparam < s->order.size() ? s->order[wparam] : static_cast<int64_t>(wparam);
    case HDM_GETORDERARRAY: {
      // The count must match exactly, since the copy writes the whole order into the caller's
      // array.
      if (wparam != s->order.size() || !lparam) return 0;
      std::copy(s->order.begin(), s->order.end(), reinterpret_cast<int32_t*>(lparam));
      return 1;
    }
    case HDM_SETORDERARRAY: {
      if (wparam != s->items.size() || !lparam) return 0;
      const auto* order = reinterpret_cast<const int32_t*>(lparam);
      // A sorted copy is checked so that the order itself stays as given. {2, 0, 1} sorts to 0, 1,
      // 2 and is taken; {0, 0, 2} is refused and the old order stays. A repeated or foreign index
      // would break the lookups into items.
      std::vector<int32_t> next(order, order + wparam), check = next;
      std::sort(check.begin(), check.end());
      for (size_t i = 0; i < check.size(); ++i)
        if (check[i] != static_cast<int32_t>(i)) return 0;  // not a permutation of the items
      s->order = next;
      Redraw(w);
      return 1;
    }
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
