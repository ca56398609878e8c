/*
 * Hides a standard scroll bar control and lays an owner-drawn button, the overlay, over the same
 * spot to give it a dark look. One LDarkScrollBar is shared by both windows through a property on
 * each: BarProc watches the bar for moves, sizes and scroll values, while OverlayProc paints and
 * passes mouse, key and timer messages back. The bar thus keeps range, position and tracking. A
 * change runs Layout, which measures the parts, then InvalidateChanges, which compares them with
 * the last snapshot and marks areas for Paint. Whichever window goes first deletes the state.
 */
#include "ui/dark/DarkScrollBar.h"

#include <algorithm>

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

// Both properties hold the same LDarkScrollBar pointer, this one on the bar and the next on the
// overlay. Once removed, the procedures and DarkScrollBarOf find no state.
constexpr const char16_t* kStateProp = u"ScrollBarPointer";
constexpr const char16_t* kOverlayProp = u"ControlPointer";
constexpr uint64_t kBarSubclass = 0x445342;
constexpr uint64_t kOverlaySubclass = 0x44534F;
constexpr uint32_t kFace = 0x404040;
constexpr uint32_t kOutline = 0x202020;
constexpr uint32_t kThumb = 0x646464;
constexpr uint32_t kThumbHot = 0x7D7D7D;
constexpr uint32_t kArrowHot = 0x5C5C5C;

// The dark bars' brushes live for the process.
PlatformGdiObject Brush(uint32_t colour) {
  static const PlatformGdiObject face = PlatformCreateSolidBrush(kFace);
  static const PlatformGdiObject thumb = PlatformCreateSolidBrush(kThumb);
  static const PlatformGdiObject hot = PlatformCreateSolidBrush(kThumbHot);
  static const PlatformGdiObject arrow = PlatformCreateSolidBrush(kArrowHot);
  // A colour without a case gets the face brush, so a new one needs its own static and case here.
  switch (colour) {
    case kThumb: return thumb;
    case kThumbHot: return hot;
    case kArrowHot: return arrow;
    default: return face;
  }
}

bool Same(const LRect& a, const LRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// An edge that did not move gives a band of no width or height. Dropping it here lets
// InvalidateChanges pass its bands unchecked.
void Invalidate(PlatformWindow w, const LRect& r) {
  if (!r.Empty()) PlatformInvalidateRect(w, &r, false);
}

int64_t OverlayProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t);

int64_t BarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t) {
  auto* s = reinterpret_cast<LDarkScrollBar*>(PlatformGetProp(w, kStateProp));
  if (!s) return PlatformDefSubclassProc(w, message, wparam, lparam);
  switch (message) {
    // The subclass and the property go before the delete, so later messages cannot reach the freed
    // state. The destructor then unhooks the overlay but does not destroy its window.
    case WM_DESTROY:
      PlatformRemoveWindowSubclass(w, &BarProc, kBarSubclass);
      PlatformRemoveProp(w, kStateProp);
      delete s;
      return PlatformDefSubclassProc(w, message, wparam, lparam);
    // The overlay is a sibling of the bar, so the parent-relative position in lparam fits it
    // unchanged. The halves are signed 16-bit numbers: 0xFFF6 has to give -10 for a bar partly off
    // the left edge, not 65526.
    case WM_MOVE: {
      s->force = true;
      LRect r;
      PlatformGetClientRect(s->overlay, &r);
      PlatformSetWindowPos(s->overlay, w, static_cast<int16_t>(lparam & 0xFFFF),
                           static_cast<int16_t>((lparam >> 16) & 0xFFFF), r.Width(), r.Height(),
                           SWP_NOCOPYBITS | SWP_NOACTIVATE);
      return PlatformDefSubclassProc(w, message, wparam, lparam);
    }
    // The default handling comes first, so the bar already knows its new size when OnBarSize asks
    // it for its geometry.
    case WM_SIZE: {
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      s->OnBarSize(static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF));
      return r;
    }
    case WM_ENABLE: {
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      PlatformEnableWindow(s->overlay, wparam != 0);
      s->Refresh();
      return r;
    }
    case WM_SHOWWINDOW: {
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      s->ShowOverlay(wparam != 0);
      return r;
    }
    case WM_CANCELMODE: {
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      PlatformEnableWindow(s->overlay, false);
      s->Refresh();
      return r;
    }
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETSCROLLINFO: {
      // Only what moved is repainted: the thumb's edges, and an end only
      // when its state changed.
      int64_t r = PlatformDefSubclassProc(w, message, wparam, lparam);
      // Layout reads the thumb from the bar, so it has to follow the default handling. The update
      // paints at once instead of waiting for the message queue, which keeps the thumb in step
      // with a drag.
      s->Layout();
      s->InvalidateChanges();
      PlatformUpdateWindow(s->overlay);
      return r;
    }
    default:
      return PlatformDefSubclassProc(w, message, wparam, lparam);
  }
}

int64_t OverlayProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t) {
  auto* s = reinterpret_cast<LDarkScrollBar*>(PlatformGetProp(w, kOverlayProp));
  if (!s) return PlatformDefSubclassProc(w, message, wparam, lparam);
  const bool enabled = PlatformIsWindowEnabled(s->bar);
  switch (message) {
    case WM_PAINT:
      s->Paint();
      return 0;
    // Setting force makes the next Layout mark both arrow ends for drawing. Returning 1 reports
    // the background as erased, so the button's default erase does not run.
    case WM_ERASEBKGND:
      s->force = true;
      return 1;
    case WM_NCDESTROY:
      // The overlay going first takes the state with it.
      PlatformRemoveWindowSubclass(w, &OverlayProc, kOverlaySubclass);
      PlatformRemoveProp(w, kOverlayProp);
      // The bar is unhooked only while it still points to this state. After that its messages take
      // the default path.
      if (PlatformIsWindow(s->bar) && PlatformGetProp(s->bar, kStateProp) == reinterpret_cast<int64_t>(s)) {
        PlatformRemoveProp(s->bar, kStateProp);
        PlatformRemoveWindowSubclass(s->bar, &BarProc, kBarSubclass);
      }
      // The zero handle makes the destructor skip the overlay, which has just been unhooked above.
      s->overlay = 0;
      delete s;
      return PlatformDefSubclassProc(w, message, wparam, lparam);
    // The button's own handling runs first, but the result returned is the bar's, since the bar
    // does the scrolling.
    case WM_ENABLE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_TIMER:
      PlatformDefSubclassProc(w, message, wparam, lparam);
      return PlatformSendMessage(s->bar, message, wparam, lparam);
    case WM_MOUSEMOVE:
      if (!enabled) break;
      s->OnMouseMove(lparam);
      return PlatformSendMessage(s->bar, message, wparam, lparam);
    // A double click goes on as a plain press, so two quick clicks on an arrow count as two
    // presses. The coordinates need no mapping because the overlay has the bar's origin and size.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The hidden control takes the capture and tracks as it always does.
      if (enabled) return PlatformSendMessage(s->bar, WM_LBUTTONDOWN, wparam, lparam);
      break;
    case WM_MOUSELEAVE:
      s->thumbHot = false;
      s->Refresh();
      s->hover = false;
      s->Refresh();
      return 0;
    default:
      break;
  }
  return PlatformDefSubclassProc(w, message, wparam, lparam);
}

// The owning window gets this message with the bar's handle in lparam; the key lets several themed
// bars on one window tell their nodes apart. It serves as a repaint signal and returns 0 on both
// paths. A node that outlives its bar's state finds null and does nothing.
int64_t ScrollBarColorHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  if (static_cast<uint64_t>(args->lparam) != data->key) return 0;
  if (LDarkScrollBar* s = DarkScrollBarOf(static_cast<PlatformWindow>(args->lparam))) s->Refresh();
  return 0;
}

}  // namespace

// The bar's screen corner is mapped into the parent because the overlay is created as the bar's
// sibling: screen 510,340 in a parent whose client area starts at 500,300 becomes 10,40. The
// property is set before the subclass, so OverlayProc finds its state from its first message.
LDarkScrollBar::LDarkScrollBar(PlatformWindow control, bool isVertical) : bar(control), vertical(isVertical) {
  PlatformWindow parent = PlatformGetAncestor(control, GA_PARENT);
  LRect r;
  PlatformGetWindowRect(control, &r);
  LPoint at{r.left, r.top};
  PlatformMapWindowPoints(0, parent, &at, 1);
  overlay = PlatformCreateWindow(0, kButtonClassName, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, at.x, at.y,
                                 r.Width(), r.Height(), parent, 0, nullptr);
  if (!overlay) return;
  PlatformSetProp(overlay, kOverlayProp, reinterpret_cast<int64_t>(this));
  PlatformSetWindowSubclass(overlay, &OverlayProc, kOverlaySubclass, 0);
}

LDarkScrollBar::~LDarkScrollBar() {
  if (overlay && PlatformIsWindow(overlay)) {
    PlatformRemoveWindowSubclass(overlay, &OverlayProc, kOverlaySubclass);
    PlatformRemoveProp(overlay, kOverlayProp);
  }
}

void LDarkScrollBar::ShowOverlay(bool visible) {
  PlatformShowWindow(overlay, visible ? SW_SHOW : SW_HIDE);
  Refresh();
}

// Forces both ends to be redrawn. The flag stays set until Paint clears it, so another Layout
// before that paint does not lose the marks.
void LDarkScrollBar::Refresh() {
  force = true;
  Layout();
  InvalidateChanges();
}

void LDarkScrollBar::Layout() {
  const int32_t m = margin;
  PlatformGetClientRect(overlay, &client);
  thumbValid = false;
  if (client.Empty()) return;
  LScrollBarInfo info;
  // A disabled or invisible bar, or a thumb without length, leaves thumbValid false, and Paint
  // then fills the whole track. thumbTop and thumbBottom are offsets along the bar, so a
  // horizontal bar uses them as left and right.
  if (PlatformIsWindowEnabled(bar) && PlatformGetScrollBarInfo(bar, OBJID_CLIENT, &info) &&
      !(info.state & STATE_SYSTEM_INVISIBLE) && info.thumbBottom > info.thumbTop) {
    thumb = vertical ? LRect{client.left + m, info.thumbTop, client.right - m, info.thumbBottom}
                     : LRect{info.thumbTop, client.top + m, info.thumbBottom, client.bottom - m};
    thumbValid = !thumb.Empty();
  }
  const int32_t size = kScrollBarSize;
  // The arrow boxes are inset by the margin, while the ends reach the client's edges. For example,
  // with a margin of 1, a size of 17 and a height of 200, arrow1 runs from 1 to 16 and end1 from 0
  // to 16; arrow2 runs from 183 to 199 and end2 from 183 to 200.
  if (vertical) {
    arrow1 = {client.left + m, client.top + m, client.right - m, client.top + size - m};
    end1 = {client.left, client.top, client.right, arrow1.bottom};
    arrow2 = {client.left + m, client.bottom - size, client.right - m, client.bottom - m};
    end2 = {client.left, arrow2.top, client.right, client.bottom};
  } else {
    arrow1 = {client.left + m, client.top + m, client.left + size - m, client.bottom - m};
    end1 = {client.left, client.top, arrow1.right, client.bottom};
    arrow2 = {client.right - size, client.top + m, client.right - m, client.bottom - m};
    end2 = {arrow2.left, client.top, client.right, client.bottom};
  }
  // One-pixel strips just outside the thumb's two long sides. Paint fills them after the outline,
  // so the face colour wins where they overlap it.
  if (thumbValid) {
    strip1 = vertical ? LRect{thumb.right, thumb.top, thumb.right + 1, thumb.bottom}
                      : LRect{thumb.left, thumb.top - 1, thumb.right, thumb.top};
    strip2 = vertical ? LRect{thumb.left - 1, thumb.top, thumb.left, thumb.bottom}
                      : LRect{thumb.left, thumb.bottom, thumb.right, thumb.bottom + 1};
  }
  // These tests need the snapshot of the previous pass, so Layout has to run before
  // InvalidateChanges overwrites it.
  end1Dirty = force || hover != snapshot.hover || thumbLength != snapshot.thumbLength || !Same(arrow1, snapshot.arrow1);
  end2Dirty = force || hover != snapshot.hover || thumbLength != snapshot.thumbLength || !Same(arrow2, snapshot.arrow2);
  thumbLength = thumbValid ? (vertical ? thumb.Height() : thumb.Width()) : 0;
  layoutValid = true;
}

void LDarkScrollBar::InvalidateChanges() {
  // With the same client area and a thumb both before and after, only bands need repainting. A
  // vertical thumb moving from 40-70 to 50-80 invalidates 40-50 and 70-80 across the bar; the part
  // from 50 to 70 keeps its pixels. A resize, or a thumb that appears or vanishes, repaints
  // everything.
  if (Same(client, snapshot.client) && thumbValid == snapshot.thumbValid) {
    if (end1Dirty) Invalidate(overlay, end1);
    if (end2Dirty) Invalidate(overlay, end2);
    if (thumbValid) {
      if (thumbHot != snapshot.thumbHot) Invalidate(overlay, thumb);
      // The bands the leading and trailing edges moved over, across the bar.
      const LRect& o = snapshot.thumb;
      if (vertical) {
        Invalidate(overlay, {client.left, std::min(o.top, thumb.top), client.right, std::max(o.top, thumb.top)});
        Invalidate(overlay,
                   {client.left, std::min(o.bottom, thumb.bottom), client.right, std::max(o.bottom, thumb.bottom)});
      } else {
        Invalidate(overlay, {std::min(o.left, thumb.left), client.top, std::max(o.left, thumb.left), client.bottom});
        Invalidate(overlay,
                   {std::min(o.right, thumb.right), client.top, std::max(o.right, thumb.right), client.bottom});
      }
    }
  } else {
    PlatformInvalidateRect(overlay, nullptr, false);
  }
  snapshot.client = client;
  snapshot.thumbHot = thumbHot;
  snapshot.hover = hover;
  snapshot.thumbLength = thumbLength;
  snapshot.thumbValid = thumbValid;
  snapshot.arrow1 = arrow1;
  snapshot.arrow2 = arrow2;
  // Without a thumb the client area is a mere filler: the bands are reached only when both passes
  // had a thumb.
  snapshot.thumb = thumbValid ? thumb : client;
}

// Leave tracking is asked for again on each move because one request yields a single
// WM_MOUSELEAVE. Refresh runs only when a hot state flips, so moving within the thumb costs no
// repaint. The far edges count as inside: for a thumb from 40 to 70, y = 70 is still hot.
void LDarkScrollBar::OnMouseMove(int64_t lparam) {
  PlatformTrackMouseLeave(overlay);
  int32_t x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  bool hot = thumbValid && x >= thumb.left && x <= thumb.right && y >= thumb.top && y <= thumb.bottom;
  if (hot != thumbHot) {
    thumbHot = hot;
    Refresh();
  }
  if (!hover) {
    hover = true;
    Refresh();
  }
}

void LDarkScrollBar::OnBarSize(int32_t width, int32_t height) {
  force = true;
  LRect r;
  PlatformGetWindowRect(bar, &r);
  LPoint at{r.left, r.top};
  PlatformMapWindowPoints(0, PlatformGetAncestor(bar, GA_PARENT), &at, 1);
  PlatformSetWindowPos(overlay, bar, at.x, at.y, width, height, SWP_NOACTIVATE);
  // A disabled bar shows no thumb, so moving and sizing the overlay is enough.
  if (!PlatformIsWindowEnabled(bar)) return;
  LScrollInfo info;
  info.mask = SIF_ALL;
  LScrollBarInfo geometry;
  if (PlatformGetScrollInfo(bar, SB_CTL, &info) && PlatformGetScrollBarInfo(bar, OBJID_CLIENT, &geometry) &&
      !(geometry.state & STATE_SYSTEM_INVISIBLE)) {
    // The bar gets its own values back, which sends it through the SBM_SETSCROLLINFO case of
    // BarProc and so lays out and paints for the new size. The mask leaves out the tracking
    // position, which cannot be set.
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    PlatformSendMessage(bar, SBM_SETSCROLLINFO, 1, reinterpret_cast<int64_t>(&info));
  }
}

void LDarkScrollBar::Paint() {
  LPaintStruct ps;
  PlatformBeginPaint(overlay, &ps);
  LRect k;
  PlatformGetClientRect(overlay, &k);
  // The paint still has to be ended on this early return. The force flag and layout stay as they
  // were, so pending ends are drawn by a later paint.
  if (!ps.cairo || k.Empty()) {
    PlatformEndPaint(overlay, &ps);
    return;
  }
  if (!layoutValid) Layout();
  PlatformDc dc = PlatformCreateDcOverCairo(ps.cairo);
  PlatformSetBkMode(dc, TRANSPARENT);
  if (end1Dirty) PlatformFillRect(dc, end1, Brush(kFace));
  if (end2Dirty) PlatformFillRect(dc, end2, Brush(kFace));
  // Fills the track between two positions along the bar over its full width. Spans that are empty,
  // as when the thumb touches an arrow, are skipped.
  auto across = [&](int32_t from, int32_t to) {
    LRect r = vertical ? LRect{client.left, from, client.right, to} : LRect{from, client.top, to, client.bottom};
    if (!r.Empty()) PlatformFillRect(dc, r, Brush(kFace));
  };
  int32_t a1 = vertical ? arrow1.bottom : arrow1.right, a2 = vertical ? arrow2.top : arrow2.left;
  if (thumbValid) {
    across(a1, vertical ? thumb.top : thumb.left);
    across(vertical ? thumb.bottom : thumb.right, a2);
  } else {
    across(a1, a2);
  }
  // The outline goes over the face fills, and the thumb, strips and arrows go over the outline, so
  // this order decides which colour shows at the edges.
  DrawFrameRect(dc, client, kOutline);
  if (thumbValid) {
    PlatformFillRect(dc, thumb, Brush(thumbHot ? kThumbHot : kThumb));
    PlatformFillRect(dc, strip1, Brush(kFace));
    PlatformFillRect(dc, strip2, Brush(kFace));
  }
  if (end1Dirty) {
    PlatformFillRect(dc, arrow1, Brush(hover ? kArrowHot : kFace));
    // The last argument picks the arrow: 0 and 1 for the top and bottom ends, 2 and 3 for the left
    // and right.
    DrawDarkArrow(dc, arrow1, vertical ? 0 : 2);
  }
  if (end2Dirty) {
    PlatformFillRect(dc, arrow2, Brush(hover ? kArrowHot : kFace));
    DrawDarkArrow(dc, arrow2, vertical ? 1 : 3);
  }
  // Drawn last so that it dims the finished bar, starting one pixel in to spare the outline's top
  // and left.
  if (!PlatformIsWindowEnabled(bar)) {
    // The disabled veil.
    LDrawContext context;
    context.Attach(dc, k);
    context.EnableGdiplus();
    LSolidBrush veil(0x4B4B4B, 150);
    context.FillRectangleWith(static_cast<float>(k.left + 1), static_cast<float>(k.top + 1),
                              static_cast<float>(k.Width() - 3), static_cast<float>(k.Height() - 3), veil);
    context.ReleaseGdiplus();
  }
  PlatformDeleteDc(dc);
  PlatformEndPaint(overlay, &ps);
  // The pending work is done. Clearing layoutValid makes a paint that comes without a Refresh,
  // such as after being uncovered, measure again first.
  force = false;
  layoutValid = false;
}

LDarkScrollBar* DarkScrollBarOf(PlatformWindow control) {
  return reinterpret_cast<LDarkScrollBar*>(PlatformGetProp(control, kStateProp));
}

void DarkThemeScrollBar(LWindowBase* window, int32_t id, bool vertical) {
  if (!window || !window->darkTheme || !window->hwnd) return;
  PlatformWindow control = PlatformGetDlgItem(window->hwnd, id);
  if (!control) return;
  // The bar is hidden before it is subclassed; otherwise BarProc could take the resulting
  // WM_SHOWWINDOW as a wish to hide the overlay too.
  PlatformSetWindowLong(control, GWL_STYLE, PlatformGetWindowLong(control, GWL_STYLE) & ~static_cast<int64_t>(WS_VISIBLE));
  PlatformShowWindow(control, SW_HIDE);
  auto* state = new LDarkScrollBar(control, vertical);
  // From here the two windows own the state. The property precedes the subclass because BarProc
  // looks the state up there.
  PlatformSetProp(control, kStateProp, reinterpret_cast<int64_t>(state));
  PlatformSetWindowSubclass(control, &BarProc, kBarSubclass, 0);
  window->AddMessageHandler(WM_CTLCOLORSCROLLBAR, &ScrollBarColorHandler, control, 0, 0);
  state->Refresh();
}
