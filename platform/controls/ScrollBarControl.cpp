// "ScrollBar": bars of their own (SB_CTL) telling the parent through
// WM_HSCROLL and WM_VSCROLL, with arrows and paging that repeat while held
// and a thumb that tracks; size grips (SBS_SIZEGRIP) that size the
// top-level window. Also the scroll information of windows' own bars.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"

namespace controls {
namespace {

// Runs scroll bars as controls and keeps scroll information for bars that have no control. Mouse,
// timer and key input reach the window procedure, which turns them into scroll codes sent to the
// parent; the position itself moves only when someone sends it back through a set message.
// Painting, hit testing and dragging all derive from one geometry calculation, so they agree on
// where the thumb is. The free functions at the end route by bar: to the control itself, to a
// companion control if the window names a live one, or else to a map guarded by a mutex.
enum class LPart { kNone, kArrowBack, kPageBack, kThumb, kPageForward, kArrowForward };

constexpr uint64_t kRepeatTimer = 0x5342;
// The first step happens on the press itself, the second 400 ms later, and further ones every 50
// ms, so that a short click scrolls just once.
constexpr uint32_t kFirstRepeatMs = 400;
constexpr uint32_t kRepeatMs = 50;
// Also the shortest track that gets a thumb at all, which keeps the clamp of the thumb's length
// valid.
constexpr int32_t kMinThumb = 8;

// Attached at WM_NCCREATE and detached at WM_NCDESTROY, so messages outside that span find no
// state and most cases test for null.
struct LBarState {
  LScrollInfo info;
  LPart pressed = LPart::kNone;
  LPart hot = LPart::kNone;
  bool dragging = false;
  int32_t grabOffset = 0;  // pointer to thumb start, while dragging
  // Last pointer position in client coordinates, written by presses and moves. Timer ticks carry
  // no position, so repeated paging tests against this one.
  LPoint lastPoint;
  bool focused = false;
};

bool Vertical(PlatformWindow w) { return StyleOf(w) & SBS_VERT; }

// The bar's geometry along its length.
struct LBarGeometry {
  int32_t length = 0;
  int32_t arrow = 0;
  int32_t thumbStart = 0;
  int32_t thumbEnd = 0;
  bool thumbShown = false;
};

// With length 200, breadth 16, range 0 to 99, page 25 and position 30, the arrows take 16 each and
// the track is 168. The thumb is 168 * 25 / 100 = 42 long, leaving 126 of room. Its offset is 126
// * 30 / 75 = 50, so it covers 66 up to 108.
LBarGeometry GeometryOf(const LScrollInfo& info, int32_t length, int32_t breadth) {
  LBarGeometry g;
  g.length = length;
  // On a bar too short for two square arrows they share the length: 20 long and 16 broad gives
  // arrows of 10 and no track.
  g.arrow = std::min(breadth, length / 2);
  int32_t track = length - 2 * g.arrow;
  int64_t range = static_cast<int64_t>(info.max) - info.min + 1;
  // No thumb when the page covers the whole range, as there is nothing to scroll. The track test
  // also guarantees that the clamp below has a lower bound no greater than its upper one.
  if (range <= 0 || track < kMinThumb || (info.page > 0 && static_cast<int64_t>(info.page) >= range)) return g;
  // A page of 0 means no proportion is known, so the thumb is as long as the bar is broad. The
  // product is taken in 64 bits because large pages would overflow 32.
  int32_t thumb = info.page > 0 ? static_cast<int32_t>(track * static_cast<int64_t>(info.page) / range) : breadth;
  thumb = std::clamp(thumb, kMinThumb, track);
  // Number of positions the thumb can move through, the same as the distance from the minimum to
  // MaxPos. It is 0 for a range of one value, hence the test before dividing.
  int64_t span = range - std::max<int64_t>(info.page, 1);
  int32_t room = track - thumb;
  int64_t offset = span > 0 ? room * static_cast<int64_t>(info.pos - info.min) / span : 0;
  g.thumbStart = g.arrow + static_cast<int32_t>(std::clamp<int64_t>(offset, 0, room));
  g.thumbEnd = g.thumbStart + thumb;
  g.thumbShown = true;
  return g;
}

LBarGeometry GeometryOf(PlatformWindow w, const LBarState& s) {
  LRect c;
  PlatformGetClientRect(w, &c);
  bool v = Vertical(w);
  return GeometryOf(s.info, v ? c.Height() : c.Width(), v ? c.Width() : c.Height());
}

// The last position at which a full page still fits: range 0 to 99 with page 25 gives 99 - 24 =
// 75. Pages of 0 and 1 both allow the maximum itself, and a page larger than the range yields the
// minimum.
int32_t MaxPos(const LScrollInfo& info) {
  return std::max(info.min, info.max - std::max<int32_t>(static_cast<int32_t>(info.page) - 1, 0));
}

// Copies just the fields named in the source's mask and returns the resulting position. Range
// comes first, then page, then position, since each is limited by the ones before it. The final
// clamp runs even without SIF_POS, because a smaller range or larger page can leave the old
// position out of bounds.
int32_t Apply(LScrollInfo* to, const LScrollInfo& from) {
  if (from.mask & SIF_RANGE) {
    to->min = from.min;
    // A reversed range collapses to the single value of its minimum.
    to->max = std::max(from.min, from.max);
  }
  if (from.mask & SIF_PAGE)
    to->page = std::min<uint32_t>(from.page, static_cast<uint32_t>(static_cast<int64_t>(to->max) - to->min + 1));
  if (from.mask & SIF_POS) to->pos = from.pos;
  to->pos = std::clamp(to->pos, to->min, MaxPos(*to));
  return to->pos;
}

// The reverse of Apply: here the receiver's mask chooses the fields, and fields it does not name
// keep their contents.
void Read(const LScrollInfo& from, LScrollInfo* to) {
  if (to->mask & SIF_RANGE) {
    to->min = from.min;
    to->max = from.max;
  }
  if (to->mask & SIF_PAGE) to->page = from.page;
  if (to->mask & SIF_POS) to->pos = from.pos;
  if (to->mask & SIF_TRACKPOS) to->trackPos = from.trackPos;
}

// Only the coordinate along the bar counts, so drifting sideways off a held bar does not change
// the part. Without a thumb the track belongs to no part and presses on it do nothing.
LPart PartAt(PlatformWindow w, const LBarState& s, int32_t x, int32_t y) {
  LBarGeometry g = GeometryOf(w, s);
  int32_t at = Vertical(w) ? y : x;
  if (at < 0 || at >= g.length) return LPart::kNone;
  if (at < g.arrow) return LPart::kArrowBack;
  if (at >= g.length - g.arrow) return LPart::kArrowForward;
  if (!g.thumbShown) return LPart::kNone;
  if (at < g.thumbStart) return LPart::kPageBack;
  if (at >= g.thumbEnd) return LPart::kPageForward;
  return LPart::kThumb;
}

// Packs the code into the low 16 bits and the position into the high 16, so larger positions are
// cut: 70000 arrives as 4464. A parent with such a range has to ask for the full value with
// SIF_TRACKPOS during a drag.
void Tell(PlatformWindow w, uint32_t code, int32_t pos = 0) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  uint64_t wparam = code | (static_cast<uint64_t>(static_cast<uint16_t>(pos)) << 16);
  PlatformSendMessage(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, wparam, static_cast<int64_t>(w));
}

// One step of a held arrow or page part; paging stops once the thumb has
// reached the pointer.
void Step(PlatformWindow w, LBarState& s) {
  // Computed afresh at each step, because the parent may have moved the thumb in answer to the
  // previous one.
  LPart under = PartAt(w, s, s.lastPoint.x, s.lastPoint.y);
  switch (s.pressed) {
    case LPart::kArrowBack: Tell(w, SB_LINEUP); break;
    case LPart::kArrowForward: Tell(w, SB_LINEDOWN); break;
    case LPart::kPageBack:
      if (under == LPart::kPageBack) Tell(w, SB_PAGEUP);
      break;
    case LPart::kPageForward:
      if (under == LPart::kPageForward) Tell(w, SB_PAGEDOWN);
      break;
    default: break;
  }
}

// Shared by button release, cancelling and loss of capture; release is false when the capture has
// already gone. A finished drag sends SB_THUMBPOSITION before the closing SB_ENDSCROLL.
void EndTracking(PlatformWindow w, LBarState& s, bool release) {
  if (s.pressed == LPart::kNone) return;
  bool dragged = s.dragging;
  // Cleared before the capture is released and the parent is told, so a WM_CAPTURECHANGED arriving
  // in between returns at the first test instead of ending the scroll twice.
  s.pressed = LPart::kNone;
  s.dragging = false;
  PlatformKillWindowTimer(w, kRepeatTimer);
  if (release && PlatformGetCapture() == w) PlatformReleaseCapture();
  if (dragged) Tell(w, SB_THUMBPOSITION, s.info.trackPos);
  Tell(w, SB_ENDSCROLL);
  PlatformInvalidateRect(w, nullptr, false);
}

// Draws a triangle from four parallel lines of 1, 3, 5 and 7 pixels, in reverse order for the
// forward arrow. The + 1 is there because a line leaves out its end point.
void Arrow(PlatformDc dc, const LRect& r, bool vertical, bool back, uint32_t colour) {
  PlatformGdiObject old = PlatformSelectObject(dc, SharedPen(colour));
  int32_t cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 2;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t d = back ? i : 3 - i;
    if (vertical) {
      PlatformMoveTo(dc, cx - d, cy - 2 + i, nullptr);
      PlatformLineTo(dc, cx + d + 1, cy - 2 + i);
    } else {
      PlatformMoveTo(dc, cx - 2 + i, cy - d, nullptr);
      PlatformLineTo(dc, cx - 2 + i, cy + d + 1);
    }
  }
  PlatformSelectObject(dc, old);
}

// Each row is a diagonal of one, two or three dots, stacking into a triangle of six in the bottom
// right corner.
void PaintGrip(PlatformDc dc, const LRect& c) {
  PlatformFillRect(dc, c, SharedBrush(PlatformGetSysColor(COLOR_BTNFACE)));
  PlatformGdiObject dots = SharedBrush(0xA0A0A0);
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t col = 0; col <= row; ++col) {
      int32_t x = c.right - 4 - col * 4, y = c.bottom - 4 - (row - col) * 4;
      PlatformFillRect(dc, {x - 2, y - 2, x, y}, dots);
    }
  }
}

void Paint(PlatformWindow w) {
  LControlPaint paint(w);
  LBarState* s = StateOf<LBarState>(w);
  PlatformDc dc = paint.dc();
  if (!dc || !s) return;
  const LRect c = paint.client();
  if (StyleOf(w) & SBS_SIZEGRIP) {
    PaintGrip(dc, c);
    return;
  }
  bool v = Vertical(w);
  bool enabled = PlatformIsWindowEnabled(w);
  PlatformGdiObject track = ControlBrush(w, dc, WM_CTLCOLORSCROLLBAR, COLOR_BTNFACE);
  PlatformFillRect(dc, c, track);
  // The thumb is drawn at the position, not at the track position, so during a drag it follows the
  // pointer only if the parent answers SB_THUMBTRACK by setting the position.
  LBarGeometry g = GeometryOf(w, *s);
  auto span = [&](int32_t a, int32_t b) { return v ? LRect{c.left, a, c.right, b} : LRect{a, c.top, b, c.bottom}; };
  LRect back = span(0, g.arrow), forward = span(g.length - g.arrow, g.length);
  auto shade = [&](LPart part, const LRect& r) {
    if (s->pressed == part) PlatformFillRect(dc, r, SharedBrush(0xA6A6A6));
    else if (s->hot == part) PlatformFillRect(dc, r, SharedBrush(0xDADADA));
  };
  shade(LPart::kArrowBack, back);
  shade(LPart::kArrowForward, forward);
  // Arrows also turn pale when the bar has no thumb, showing that there is nothing to scroll.
  uint32_t glyph = enabled && g.thumbShown ? 0x606060 : 0xBFBFBF;
  Arrow(dc, back, v, true, glyph);
  Arrow(dc, forward, v, false, glyph);
  if (g.thumbShown && enabled) {
    LRect thumb = span(g.thumbStart, g.thumbEnd);
    thumb = v ? LRect{thumb.left + 2, thumb.top, thumb.right - 2, thumb.bottom}
              : LRect{thumb.left, thumb.top + 2, thumb.right, thumb.bottom - 2};
    uint32_t colour = s->pressed == LPart::kThumb ? 0x606060 : s->hot == LPart::kThumb ? 0xA6A6A6 : 0xCDCDCD;
    PlatformFillRect(dc, thumb, SharedBrush(colour));
  }
  if (s->focused) PlatformDrawFocusRect(dc, c);
}

// The bars windows keep for themselves: their information, whether shown,
// and the companion "ScrollBar" control that shows one, when there is one.
struct LWindowBar {
  LScrollInfo info;
  bool shown = true;
};
// Entries are keyed by window and bar and come into being on the first set or show. The lock
// covers the map and the entries in it.
struct LWindowBars {
  std::mutex lock;
  std::map<std::pair<PlatformWindow, int32_t>, LWindowBar> bars;
};
LWindowBars& WindowBars() {
  static LWindowBars bars;
  return bars;
}

// A window's own vertical or horizontal bar shown by a child control the
// window names in a property.
PlatformWindow CompanionBar(PlatformWindow window, int32_t bar) {
  auto c = static_cast<PlatformWindow>(PlatformGetProp(window, bar == SB_VERT ? kVerticalBarProp : kHorizontalBarProp));
  return PlatformIsWindow(c) ? c : 0;
}

}  // namespace

int64_t ScrollBarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LBarState* s = StateOf<LBarState>(w);
  switch (message) {
    case WM_NCCREATE:
      // Uses the pointer AttachState returns, since s was fetched before the state existed.
      AttachState<LBarState>(w)->info.max = 100;
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      PlatformKillWindowTimer(w, kRepeatTimer);
      DetachState<LBarState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move the focus, so that they reach WM_KEYDOWN
      // here.
      return DLGC_WANTARROWS;
    case WM_NCHITTEST:
      if (StyleOf(w) & SBS_SIZEGRIP) return HTBOTTOMRIGHT;
      return HTCLIENT;
    case SBM_SETSCROLLINFO: {
      auto* info = reinterpret_cast<const LScrollInfo*>(lparam);
      if (!s || !info) return 0;
      // The answer is the new position after clamping, whereas SBM_SETPOS and SBM_SETRANGE answer
      // with the one before the change.
      int32_t pos = Apply(&s->info, *info);
      if (wparam) PlatformInvalidateRect(w, nullptr, false);
      return pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<LScrollInfo*>(lparam);
      if (!s || !info) return 0;
      Read(s->info, info);
      return 1;
    }
    case SBM_SETPOS: {
      if (!s) return 0;
      int32_t old = s->info.pos;
      LScrollInfo info;
      info.mask = SIF_POS;
      info.pos = static_cast<int32_t>(static_cast<int64_t>(wparam));
      Apply(&s->info, info);
      if (lparam) PlatformInvalidateRect(w, nullptr, false);
      return old;
    }
    case SBM_GETPOS:
      return s ? s->info.pos : 0;
    case SBM_SETRANGE: {
      if (!s) return 0;
      LScrollInfo info;
      info.mask = SIF_RANGE;
      info.min = static_cast<int32_t>(static_cast<int64_t>(wparam));
      info.max = static_cast<int32_t>(lparam);
      int32_t old = s->info.pos;
      Apply(&s->info, info);
      PlatformInvalidateRect(w, nullptr, false);
      return old;
    }
    case SBM_GETRANGE:
      if (!s) return 0;
      // Either pointer may be null when the caller wants only one end.
      if (wparam) *reinterpret_cast<int32_t*>(wparam) = s->info.min;
      if (lparam) *reinterpret_cast<int32_t*>(lparam) = s->info.max;
      return 0;
    case SBM_GETSCROLLBARINFO: {
      auto* out = reinterpret_cast<LScrollBarInfo*>(lparam);
      if (!s || !out) return 0;
      LBarGeometry g = GeometryOf(w, *s);
      PlatformGetWindowRect(w, &out->bar);
      out->arrowSize = g.arrow;
      out->thumbTop = g.thumbShown ? g.thumbStart : 0;
      out->thumbBottom = g.thumbShown ? g.thumbEnd : 0;
      // A control's bar answers with its geometry also while hidden, so a
      // window laid over it can draw it.
      out->state = 0;
      return 1;
    }
    case WM_LBUTTONDOWN:
    // The second of two quick clicks arrives as a double click; treating it as a press keeps fast
    // clicking on an arrow from losing steps.
    case WM_LBUTTONDBLCLK: {
      if (!s) return 0;
      if (StyleOf(w) & SBS_SIZEGRIP) {
        // The grip sizes the top-level window from its corner.
        PlatformWindow root = PlatformGetAncestor(w, GA_ROOT);
        LPoint p{PointX(lparam), PointY(lparam)};
        // The system command expects its point in screen coordinates, while the press came in
        // client ones.
        PlatformClientToScreen(w, &p);
        PlatformSendMessage(root, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, PackPoint(p.x, p.y));
        return 0;
      }
      int32_t x = PointX(lparam), y = PointY(lparam);
      LPart part = PartAt(w, *s, x, y);
      if (part == LPart::kNone) return 0;
      if (StyleOf(w) & WS_TABSTOP) PlatformSetFocus(w);
      // Set before Step, which chooses its code from the pressed part and tests paging against the
      // last point.
      s->pressed = part;
      s->lastPoint = {x, y};
      PlatformSetCapture(w);
      if (part == LPart::kThumb) {
        LBarGeometry g = GeometryOf(w, *s);
        s->dragging = true;
        s->grabOffset = (Vertical(w) ? y : x) - g.thumbStart;
        // Starting from the current position means a click on the thumb without movement reports
        // that same position on release, and no SB_THUMBTRACK is sent until the value differs.
        s->info.trackPos = s->info.pos;
      } else {
        Step(w, *s);
        PlatformSetWindowTimer(w, kRepeatTimer, kFirstRepeatMs);
      }
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    }
    case WM_TIMER:
      if (s && wparam == kRepeatTimer) {
        // The parent may have ended the tracking during the first step, before the timer was
        // started; such a leftover timer is stopped here.
        if (s->pressed == LPart::kNone || s->dragging) {
          PlatformKillWindowTimer(w, kRepeatTimer);
        } else {
          // Setting the same timer again replaces the long first delay with the short one. It
          // comes before Step so that, if the parent's answer ends the tracking, EndTracking stops
          // the timer and nothing restarts it.
          PlatformSetWindowTimer(w, kRepeatTimer, kRepeatMs);
          Step(w, *s);
          PlatformInvalidateRect(w, nullptr, false);
        }
      }
      return 0;
    case WM_MOUSEMOVE: {
      if (!s) return 0;
      int32_t x = PointX(lparam), y = PointY(lparam);
      s->lastPoint = {x, y};
      if (s->dragging) {
        LBarGeometry g = GeometryOf(w, *s);
        int32_t room = g.length - 2 * g.arrow - (g.thumbEnd - g.thumbStart);
        int32_t at = (Vertical(w) ? y : x) - s->grabOffset - g.arrow;
        int64_t span = static_cast<int64_t>(MaxPos(s->info)) - s->info.min;
        // Inverts the thumb offset, with half the room added to round to the nearest position.
        // Continuing the example, a thumb at 66 grabbed at 70 has grab offset 4; moving to 100
        // gives 100 - 4 - 16 = 80, and (80 * 75 + 63) / 126 = 48.
        int32_t track = room > 0 ? s->info.min + static_cast<int32_t>((std::clamp(at, 0, room) * span + room / 2) / room)
                                 : s->info.min;
        if (track != s->info.trackPos) {
          s->info.trackPos = track;
          Tell(w, SB_THUMBTRACK, track);
        }
        return 0;
      }
      // Nothing is highlighted as hot while a part is held, so only the pressed shade shows.
      LPart hot = s->pressed == LPart::kNone ? PartAt(w, *s, x, y) : LPart::kNone;
      if (hot != s->hot) {
        s->hot = hot;
        // Asks for WM_MOUSELEAVE, which is what clears the highlight once the pointer has left the
        // bar.
        PlatformTrackMouseLeave(w);
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      if (s && s->hot != LPart::kNone) {
        s->hot = LPart::kNone;
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s) EndTracking(w, *s, true);
      return 0;
    case WM_CANCELMODE:
      if (s) EndTracking(w, *s, true);
      return 0;
    case WM_CAPTURECHANGED:
      if (s) EndTracking(w, *s, false);
      return 0;
    case WM_KEYDOWN: {
      // Marks a key without meaning here; 0 would not do, as it is the value of SB_LINEUP.
      uint32_t code = 0xFFFF;
      switch (wparam) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      if (code != 0xFFFF) {
        Tell(w, code);
        Tell(w, SB_ENDSCROLL);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (s) s->focused = message == WM_SETFOCUS;
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    case WM_ENABLE:
    case WM_SIZE:
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, because Paint fills the whole client area and a separate
      // erase would flicker.
      return 1;
    case WM_PAINT:
      Paint(w);
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls

// Returns the position after clamping, or 0 for an unknown bar or a window that does not exist.
int32_t PlatformSetScrollInfo(PlatformWindow window, int32_t bar, const LScrollInfo& info, bool redraw) {
  if (bar == SB_CTL)
    return static_cast<int32_t>(PlatformSendMessage(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<int64_t>(&info)));
  if ((bar != SB_HORZ && bar != SB_VERT) || !PlatformIsWindow(window)) return 0;
  // A companion control keeps the information itself.
  if (PlatformWindow companion = controls::CompanionBar(window, bar))
    return static_cast<int32_t>(
        PlatformSendMessage(companion, SBM_SETSCROLLINFO, redraw, reinterpret_cast<int64_t>(&info)));
  controls::LWindowBars& bars = controls::WindowBars();
  std::lock_guard<std::mutex> hold(bars.lock);
  return controls::Apply(&bars.bars[{window, bar}].info, info);
}

bool PlatformGetScrollInfo(PlatformWindow window, int32_t bar, LScrollInfo* info) {
  if (!info) return false;
  if (bar == SB_CTL) return PlatformSendMessage(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<int64_t>(info)) != 0;
  if (bar != SB_HORZ && bar != SB_VERT) return false;
  // While a companion's thumb is dragged, its track position is the one.
  if (PlatformWindow companion = controls::CompanionBar(window, bar))
    return PlatformSendMessage(companion, SBM_GETSCROLLINFO, 0, reinterpret_cast<int64_t>(info)) != 0;
  controls::LWindowBars& bars = controls::WindowBars();
  std::lock_guard<std::mutex> hold(bars.lock);
  // Looks up without inserting, so a bar that was never set or shown reports failure rather than
  // gaining an empty entry.
  auto found = bars.bars.find({window, bar});
  if (found == bars.bars.end()) return false;
  controls::Read(found->second.info, info);
  return true;
}

bool PlatformGetScrollBarInfo(PlatformWindow window, int32_t object, LScrollBarInfo* info) {
  if (!info) return false;
  if (object == OBJID_CLIENT)
    return PlatformSendMessage(window, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<int64_t>(info)) != 0;
  int32_t bar = object == OBJID_VSCROLL ? SB_VERT : object == OBJID_HSCROLL ? SB_HORZ : -1;
  if (bar < 0 || !PlatformIsWindow(window)) return false;
  if (PlatformWindow companion = controls::CompanionBar(window, bar))
    return PlatformSendMessage(companion, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<int64_t>(info)) != 0;
  // A bar the window keeps but does not show: its place at the edge of the
  // client area, marked invisible.
  LRect client;
  // The place is computed just outside the client area, in screen coordinates. A client area of
  // 300 by 200 at (50, 40) puts the vertical bar at x from 350 and y from 40 to 240.
  PlatformGetClientRect(window, &client);
  LPoint origin{0, 0};
  PlatformClientToScreen(window, &origin);
  *info = LScrollBarInfo{};
  info->bar = bar == SB_VERT ? LRect{origin.x + client.right, origin.y, origin.x + client.right + kScrollBarSize,
                                     origin.y + client.bottom}
                             : LRect{origin.x, origin.y + client.bottom, origin.x + client.right,
                                     origin.y + client.bottom + kScrollBarSize};
  info->arrowSize = kScrollBarSize;
  info->state = STATE_SYSTEM_INVISIBLE;
  return true;
}

bool PlatformShowScrollBar(PlatformWindow window, int32_t bar, bool show) {
  if (bar == SB_CTL) {
    PlatformShowWindow(window, show ? SW_SHOW : SW_HIDE);
    return true;
  }
  if (!PlatformIsWindow(window)) return false;
  {
    controls::LWindowBars& bars = controls::WindowBars();
    // The inner block drops the lock before the companion is shown. Showing a window can run
    // window procedures that ask for scroll information on this same thread, and a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> hold(bars.lock);
    bars.bars[{window, bar}].shown = show;
  }
  if (PlatformWindow companion = controls::CompanionBar(window, bar))
    PlatformShowWindow(companion, show ? SW_SHOW : SW_HIDE);
  return true;
}
