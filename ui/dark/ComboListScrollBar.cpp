/*
 * Paints a dark scroll strip over the right edge of a list box and scrolls the list from it.
 * InstallComboListScrollBar attaches a state object to the window as a property and subclasses the
 * list; ComboListProc finds the object again for each message and deletes it on WM_DESTROY. Item
 * count, page and top item are read from the list whenever they are needed, so the object itself
 * keeps just the strip's rectangle and the drag. UpdateRect has to run before any hit test or
 * painting, because the thumb and arrow boxes are measured from that rectangle.
 */
#include "ui/dark/ComboListScrollBar.h"

#include <algorithm>
#include <cmath>

#include "platform/SystemMetrics.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkThemeWalk.h"

namespace {

constexpr uint32_t kBoxColour = 0x404040;
constexpr uint32_t kThumbColour = 0x646464;
constexpr const char16_t* kStateProp = u"ScrollBarPointer";
// Installing and removing the subclass must use this same id together with the same procedure.
constexpr uint64_t kSubclassId = 0x43424C;

int32_t RoundFloat(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

int32_t BarWidth() { return PlatformGetSystemMetrics(SM_CXVSCROLL); }

// Brushes every list's bar draws with live for the process, so one list
// going never frees what another draws with.
PlatformGdiObject Brush(uint32_t colour) {
  static const PlatformGdiObject box = PlatformCreateSolidBrush(kBoxColour);
  static const PlatformGdiObject thumb = PlatformCreateSolidBrush(kThumbColour);
  return colour == kThumbColour ? thumb : box;
}
int64_t ComboListProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t) {
  auto* s = reinterpret_cast<LComboListScrollBar*>(PlatformGetProp(w, kStateProp));
  if (message == WM_DESTROY) {
    // The hook and the property go before the delete, so no later message can reach the freed
    // object; the final call uses the window alone.
    PlatformRemoveWindowSubclass(w, &ComboListProc, kSubclassId);
    PlatformRemoveProp(w, kStateProp);
    delete s;
    return PlatformDefSubclassProc(w, message, wparam, lparam);
  }
  if (!s) return PlatformDefSubclassProc(w, message, wparam, lparam);
  if (message == WM_SHOWWINDOW) {
    // Showing or hiding the list ends a drag, so a reopened list does not follow the mouse from an
    // earlier press.
    s->dragging = 0;
    if (wparam) s->UpdateRect();
    return PlatformDefSubclassProc(w, message, wparam, lparam);
  }
  // Past this point the strip is in use; a list whose items fit gets its messages unchanged.
  if (!ComboListNeedsScrollBar(w)) return PlatformDefSubclassProc(w, message, wparam, lparam);
  // The casts keep the sign: during a drag the pointer can be left of or above the list, where
  // 0xFFFF means -1.
  const LPoint at{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
  auto inBar = [&](LPoint p) {
    return p.x >= s->bar.left && p.x < s->bar.right && p.y >= s->bar.top && p.y < s->bar.bottom;
  };
  switch (message) {
    case WM_PAINT: {
      // The list's own bar stays hidden; the dark strip goes over its edge.
      PlatformWindow own = static_cast<PlatformWindow>(PlatformGetProp(w, kVerticalBarProp));
      if (own && PlatformIsWindowVisible(own)) PlatformShowWindow(own, SW_HIDE);
      // The list paints first and the strip second, otherwise the list's own drawing would cover
      // the strip.
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      s->UpdateRect();
      if (_cairo* cr = PlatformGetWindowContext(w)) {
        PlatformDc dc = PlatformCreateDcOverCairo(cr);
        s->Paint(dc);
        PlatformDeleteDc(dc);
        PlatformReleaseWindowContext(cr);
      }
      return r;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        s->DragThumb(at);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (inBar(at)) {
        s->Click(at);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = 0;
        return 0;
      }
      // The press in the strip was kept from the list, so the matching release is kept from it
      // too.
      if (inBar(at)) return 0;
      break;
    case WM_KEYDOWN: {
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      s->Invalidate();
      return r;
    }
    case WM_MOUSEWHEEL: {
      LComboListState before = s->GetState();
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      // If the list did not move its top item by itself, one line is scrolled here. The high word
      // of wparam is signed, and a positive delta scrolls up.
      if (s->GetState().position == before.position) {
        int32_t delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
        PlatformSendMessage(w, WM_VSCROLL, delta <= 0 ? SB_LINEDOWN : SB_LINEUP, 0);
      }
      s->Invalidate();
      return r;
    }
    default:
      break;
  }
  return PlatformDefSubclassProc(w, message, wparam, lparam);
}

}  // namespace

int32_t ComboListVisibleItems(PlatformWindow list) {
  LRect c;
  PlatformGetClientRect(list, &c);
  int32_t item = static_cast<int32_t>(PlatformSendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  // This covers a height of 0 and a negative error result, either of which would spoil the
  // division. A list 200 high with items of 18 shows 11, not counting the part row.
  if (item < 2) item = 1;
  return c.Height() / item;
}

int32_t ComboListThumbLength(int32_t visible, int32_t count, int32_t trackTop, int32_t trackBottom) {
  if (count <= 0) return trackBottom - trackTop;  // never divides by an empty list
  // With 10 of 40 items visible and a track from 17 to 183, the length is 166 / 4 = 41.5, rounded
  // up to 42.
  return RoundFloat(static_cast<double>(visible) / count * (trackBottom - trackTop));
}

int32_t ComboListThumbTop(int32_t visible, int32_t count, int32_t top, int32_t trackTop, int32_t trackBottom) {
  if (count - visible <= 0) return trackTop;
  int32_t length = ComboListThumbLength(visible, count, trackTop, trackBottom);
  // The thumb can travel the track less its own length. In a track from 17 to 183 with 10 of 40
  // items visible and length 42, top item 15 gives 17 + 124 * 15 / 30 = 79, and the last top item,
  // 30, gives 141, so the thumb ends at 183.
  return trackTop + RoundFloat(static_cast<double>(trackBottom - length - trackTop) * top / (count - visible));
}

bool ComboListNeedsScrollBar(PlatformWindow list) {
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE;
  // The maximum is the last position, inclusive: a page of 10 with maximum 9 fits, with maximum 10
  // it scrolls.
  if (PlatformGetScrollInfo(list, SB_VERT, &info)) return info.page != 0 && info.max >= static_cast<int32_t>(info.page);
  int32_t count = static_cast<int32_t>(PlatformSendMessage(list, LB_GETCOUNT, 0, 0));
  int32_t page = ComboListVisibleItems(list);
  return page != 0 && count >= page;
}

LComboListScrollBar::LComboListScrollBar(PlatformWindow of) : list(of) {}

void LComboListScrollBar::UpdateRect() {
  LRect c;
  PlatformGetClientRect(list, &c);
  bar = {c.right - BarWidth(), 0, c.right, c.bottom};
}

LComboListState LComboListScrollBar::GetState() {
  LComboListState s;
  s.max = static_cast<int32_t>(PlatformSendMessage(list, LB_GETCOUNT, 0, 0));
  s.page = ComboListVisibleItems(list);
  s.position = static_cast<int32_t>(PlatformSendMessage(list, LB_GETTOPINDEX, 0, 0));
  return s;
}

int32_t LComboListScrollBar::GetThumbLength() {
  int32_t w = bar.Width();
  LComboListState s = GetState();
  // The arrow boxes are squares as high as the strip is wide, so the track loses one width at each
  // end. Paint, Click and DragThumb rely on the same measure.
  return ComboListThumbLength(s.page, s.max, bar.top + w, bar.bottom - w);
}

LRect LComboListScrollBar::GetThumbRect() {
  int32_t w = bar.Width();
  LComboListState s = GetState();
  int32_t top = ComboListThumbTop(s.page, s.max, s.position, bar.top + w, bar.bottom - w);
  return {bar.left, top, bar.right, top + GetThumbLength()};
}

void LComboListScrollBar::Paint(PlatformDc dc) {
  int32_t w = bar.Width();
  LRect up{bar.left, bar.top, bar.right, bar.top + w};
  LRect down{bar.left, bar.bottom - w, bar.right, bar.bottom};
  PlatformFillRect(dc, up, Brush(kBoxColour));
  DrawDarkArrow(dc, up, 0);
  PlatformFillRect(dc, down, Brush(kBoxColour));
  DrawDarkArrow(dc, down, 1);
  LRect thumb = GetThumbRect();
  PlatformFillRect(dc, thumb, Brush(kThumbColour));
  // The two track pieces are measured from the thumb, so together with it they fill the space
  // between the arrow boxes exactly.
  PlatformFillRect(dc, {bar.left, up.bottom, bar.right, thumb.top}, Brush(kBoxColour));
  PlatformFillRect(dc, {bar.left, thumb.bottom, bar.right, down.top}, Brush(kBoxColour));
}

bool LComboListScrollBar::Click(LPoint p) {
  int32_t w = bar.Width();
  LRect thumb = GetThumbRect();
  // A press on the track beside the thumb scrolls one line, just as its arrow box does, not a
  // page.
  if (p.y < bar.top + w || p.y < thumb.top) {
    PlatformSendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
  } else if (p.y >= bar.bottom - w || p.y >= thumb.bottom) {
    PlatformSendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
  } else {
    dragging = 1;
    // Remembering where the thumb was gripped stops it from jumping to the pointer: with its top
    // at 79 and a press at 90 the offset is 11, so moving to 100 asks for a top of 89.
    grabOffset = p.y - thumb.top;
    return true;
  }
  Invalidate();
  return true;
}

bool LComboListScrollBar::DragThumb(LPoint p) {
  int32_t w = bar.Width();
  int32_t trackTop = bar.top + w, trackBottom = bar.bottom - w;
  int32_t length = GetThumbLength();
  int32_t y = std::clamp(p.y - grabOffset, trackTop, std::max(trackTop, trackBottom - length));
  LComboListState s = GetState();
  int32_t f = s.max - s.page;
  // This reverses ComboListThumbTop. A top of 89 in a track from 17 to 183 with length 42 is 72 /
  // 124 of the way, and with 30 scrollable items that gives item 17. The lower bound of 1 avoids
  // dividing by zero when the thumb fills the track.
  double share = static_cast<double>(y - trackTop) / std::max(trackBottom - length - trackTop, 1);
  int32_t n = std::clamp(RoundFloat(share * f), 0, std::max(f, 0));
  // Small moves that stay on the same item send nothing, so the list scrolls and repaints once per
  // item.
  if (n != s.position) {
    PlatformSendMessage(list, WM_VSCROLL, SB_THUMBTRACK | (static_cast<uint64_t>(static_cast<uint16_t>(n)) << 16), 0);
    Invalidate();
  }
  return true;
}

void LComboListScrollBar::Invalidate() { PlatformInvalidateRect(list, &bar, false); }

bool InstallComboListScrollBar(PlatformWindow list) {
  if (!list || PlatformGetProp(list, kStateProp)) return false;
  auto* state = new LComboListScrollBar(list);
  // The property also marks the list as done, and it must be in place before the subclass because
  // ComboListProc looks the state up through it.
  PlatformSetProp(list, kStateProp, reinterpret_cast<int64_t>(state));
  state->UpdateRect();
  return PlatformSetWindowSubclass(list, &ComboListProc, kSubclassId, 0);
}
