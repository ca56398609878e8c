// Placing, showing, enabling and hit testing windows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Monitors.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "platform/WindowInternal.h"

namespace {

// Accepts null, so the result of a failed lookup can be passed straight in. The functions that
// change a window use it to refuse calls from threads other than the one the window belongs to.
bool OwnedHere(LWindowRecord* r) { return r && r->threadId == PlatformCurrentThreadId(); }

// The rectangle in the parent's client coordinates to repaint there when
// the window moves or changes visibility (children only: a top-level
// window has a surface of its own).
void InvalidateUnderLocked(LWindowRecord* r, const LRect& rect) {
  if (!(r->style & WS_CHILD) || !r->parent) return;
  LWindowRecord* p = FindWindowLocked(r->parent);
  if (p) InvalidateLocked(p, &rect, true, true);
}

// Whether the screen point is in the window and inside its region.
bool HitsLocked(const LWindowRecord* r, LPoint p) {
  // The region is kept relative to the window's top left corner, so the screen point is shifted
  // before it is looked up. Right and bottom edges lie outside.
  LRect w = ScreenWindowRectLocked(r);
  if (p.x < w.left || p.x >= w.right || p.y < w.top || p.y >= w.bottom) return false;
  if (!r->hasRegion) return true;
  return pixman_region32_contains_point(&r->region, p.x - w.left, p.y - w.top, nullptr);
}

// Even-odd fill of the polygon, one row of pixel centres at a time.
void RasterisePolygon(const LPoint* points, int32_t count, pixman_region32_t* out) {
  // Needs at least one point and a region that has already been initialised, since the old
  // contents are released at the end. The caller lets through three points or more.
  int32_t top = points[0].y, bottom = points[0].y;
  for (int32_t i = 1; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  std::vector<pixman_box32_t> boxes;
  std::vector<double> crossings;
  for (int32_t y = top; y < bottom; ++y) {
    // Corners have whole coordinates, so a line through the pixel centres cannot pass exactly
    // through one, and no crossing is counted twice or missed.
    double cy = y + 0.5;
    crossings.clear();
    for (int32_t i = 0; i < count; ++i) {
      LPoint a = points[i], b = points[(i + 1) % count];
      // Both ends on the same side means no crossing. This also drops horizontal edges, which
      // would divide by zero below.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings pair up as entry and exit, which leaves areas enclosed twice unfilled. A
    // closed outline gives an even number of them.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Picks the first pixel whose centre is at or beyond the crossing. Crossings at 2.5 and 7.2
      // give 2 and 7, which fills pixels 2 to 6.
      auto x1 = static_cast<int32_t>(std::ceil(crossings[i] - 0.5));
      auto x2 = static_cast<int32_t>(std::ceil(crossings[i + 1] - 0.5));
      if (x2 > x1) boxes.push_back({x1, y, x2, y + 1});
    }
  }
  // Frees the region's old storage before it is built anew. Without boxes the result is an empty
  // region, which no point hits.
  pixman_region32_fini(out);
  pixman_region32_init_rects(out, boxes.data(), static_cast<int>(boxes.size()));
}

}  // namespace

// Most ways of moving, sizing, showing or hiding a window here end up in this function. It asks
// the window, applies the change, settles a child's client area, and then reports. The lock is let
// go before each message, because handlers call back into functions that take the same
// non-recursive mutex.
bool PlatformSetWindowPos(PlatformWindow window, PlatformWindow insertAfter, int32_t x, int32_t y,
                          int32_t width, int32_t height, uint32_t flags) {
  LWindowPos pos{window, insertAfter, x, y, width, height, flags};
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!OwnedHere(r) || r->messageOnly) return false;
    // The current values replace ignored arguments, so that the window sees a real rectangle in
    // WM_WINDOWPOSCHANGING and the code below can apply it without special cases.
    if (flags & SWP_NOMOVE) {
      pos.x = r->rect.left;
      pos.y = r->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = r->rect.Width();
      pos.cy = r->rect.Height();
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) {
    // The handler gets a pointer to pos, and the rectangle and insertAfter it leaves there are the
    // ones applied.
    PlatformSendMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<int64_t>(&pos));
  }
  bool shownChange = false;
  bool nowVisible = false;
  bool calcFrame = false;
  LRect proposed;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    // Looked up again because the handler may have destroyed the window, which would leave the
    // earlier pointer dangling.
    LWindowRecord* r = FindWindowLocked(window);
    if (!r) return false;
    LRect old = r->rect;
    bool wasVisible = IsVisibleLocked(r);
    r->rect = {pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
    // The normal rectangle is what restoring goes back to, so it follows the window just while it
    // is neither minimised nor maximised. PlatformShowWindow relies on this by changing those
    // style bits before it calls here.
    if (!(r->style & (WS_MINIMIZE | WS_MAXIMIZE))) r->normal = r->rect;
    if (flags & SWP_SHOWWINDOW) r->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) r->style &= ~WS_VISIBLE;
    if (!(flags & SWP_NOZORDER)) {
      // Re-placing goes through the same rule as creation.
      PlatformWindow after = pos.insertAfter;
      // Values between the two constants are real window handles, the others are special places. A
      // handle whose window no longer exists falls back to the top.
      LWindowRecord* a = (after > kWindowBottom && after < kWindowMessageOnly) ? FindWindowLocked(after) : nullptr;
      if (after > kWindowBottom && after < kWindowMessageOnly && !a) after = kWindowTop;
      PlaceWindowLocked(r, after);
    }
    nowVisible = IsVisibleLocked(r);
    shownChange = wasVisible != nowVisible;
    bool moved = old.left != r->rect.left || old.top != r->rect.top;
    bool sized = old.Width() != r->rect.Width() || old.Height() != r->rect.Height();
    if (sized) EnsureSurfaceLocked(RootLocked(r));
    if (!(flags & SWP_NOREDRAW) && (moved || sized || shownChange || !(flags & SWP_NOZORDER))) {
      // The old place is repainted if the window was visible there, the new one if it is visible
      // now. A move therefore repaints both, and hiding repaints just what was underneath.
      if (wasVisible) InvalidateUnderLocked(r, old);
      if (nowVisible) {
        InvalidateUnderLocked(r, r->rect);
        InvalidateLocked(r, nullptr, true, true);
      }
    }
    // Tells WM_WINDOWPOSCHANGED what really happened: a move to the same place is reported as no
    // move, even when the caller asked for one.
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    // A child sized or told its frame changed asks its procedure for its
    // client area, as a window laying companions over its edges needs.
    calcFrame = (r->style & WS_CHILD) && r->parent && (sized || (flags & SWP_FRAMECHANGED));
    if (calcFrame) {
      const LRect in = FrameInsets(r->style, r->exStyle);
      // The client area that the style alone would give, in the same coordinates as the window's
      // rectangle. The answer is measured against it.
      proposed = {r->rect.left + in.left, r->rect.top + in.top, r->rect.right - in.right, r->rect.bottom - in.bottom};
    }
  }
  if (calcFrame) {
    LRect answer = proposed;
    PlatformSendMessage(window, WM_NCCALCSIZE, 1, reinterpret_cast<int64_t>(&answer));
    std::lock_guard<std::mutex> hold(WindowLock());
    if (LWindowRecord* r = FindWindowLocked(window)) {
      // An answer can shrink the client area but not enlarge it. If 0 to 200 was proposed across
      // and the window answers 0 to 180, extra.right becomes 20; an answer of 0 to 220 gives 0.
      const LRect extra{std::max(0, answer.left - proposed.left), std::max(0, answer.top - proposed.top),
                        std::max(0, proposed.right - answer.right), std::max(0, proposed.bottom - answer.bottom)};
      if (extra.left != r->ncExtra.left || extra.top != r->ncExtra.top || extra.right != r->ncExtra.right ||
          extra.bottom != r->ncExtra.bottom) {
        r->ncExtra = extra;
        // The client area changed: the window hears WM_SIZE and repaints.
        pos.flags &= ~SWP_NOSIZE;
        if (!(flags & SWP_NOREDRAW) && IsVisibleLocked(r)) InvalidateLocked(r, nullptr, true, true);
      }
    }
  }
  if (shownChange) {
    PlatformSendMessage(window, WM_SHOWWINDOW, nowVisible ? 1 : 0, 0);
    // After WM_SHOWWINDOW, so that the window learns it is hidden before its input state is
    // dropped.
    if (!nowVisible) ForgetHiddenWindowInput(window);
  }
  PlatformSendMessage(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<int64_t>(&pos));
  return true;
}

// Keeps stacking order and activation as they are. The 0 passed as insertAfter is not used,
// because of SWP_NOZORDER.
bool PlatformMoveWindow(PlatformWindow window, int32_t x, int32_t y, int32_t width, int32_t height,
                        bool repaint) {
  return PlatformSetWindowPos(window, 0, x, y, width, height,
                              SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Turns a show command into style bits, a call to PlatformSetWindowPos and perhaps activation. The
// result is whether the window's own WS_VISIBLE bit was set before, not whether the call worked;
// false also stands for a window that is missing, message-only or owned by another thread.
bool PlatformShowWindow(PlatformWindow window, int32_t command) {
  bool wasVisible;
  bool child;
  LRect restore;
  uint32_t style;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!OwnedHere(r) || r->messageOnly) return false;
    wasVisible = (r->style & WS_VISIBLE) != 0;
    child = (r->style & WS_CHILD) != 0;
    // A window without a recorded normal rectangle restores to where it is now.
    restore = r->normal.Empty() ? r->rect : r->normal;
    style = r->style;
  }
  const uint32_t keep = SWP_NOZORDER | SWP_NOACTIVATE;
  switch (command) {
    case SW_HIDE:
      PlatformSetWindowPos(window, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | keep);
      // A hidden window must not stay active. Children are passed over here and below, since
      // activation belongs to top-level windows.
      if (!child && PlatformGetActiveWindow() == window) PlatformSetActiveWindow(0);
      return wasVisible;
    case SW_SHOWMAXIMIZED: {
      LMonitorInfo info;
      // Stays in use if the monitor cannot be queried, so the window then keeps its normal size
      // while still being marked maximised.
      LRect area = restore;
      if (PlatformGetMonitorInfo(PlatformMonitorFromWindow(window), &info)) area = info.work;
      // The style has to change first: with WS_MAXIMIZE set, the move below leaves the normal
      // rectangle alone. The other way round, restoring would bring back the maximised size.
      PlatformSetWindowLong(window, GWL_STYLE, (style | WS_MAXIMIZE) & ~WS_MINIMIZE);
      PlatformSetWindowPos(window, 0, area.left, area.top, area.Width(), area.Height(),
                           SWP_SHOWWINDOW | SWP_FRAMECHANGED | keep);
      break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      PlatformSetWindowLong(window, GWL_STYLE, (style | WS_MINIMIZE) & ~WS_MAXIMIZE);
      PlatformSetWindowPos(window, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | keep);
      // Minimising keeps the rectangle, so the call above reports no new size and the window has
      // to be told separately.
      PlatformSendMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
      if (!child && PlatformGetActiveWindow() == window) PlatformSetActiveWindow(0);
      return wasVisible;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        // Cleared before the move, so that the restored rectangle is recorded as the normal one
        // again.
        PlatformSetWindowLong(window, GWL_STYLE, style & ~(WS_MINIMIZE | WS_MAXIMIZE));
        PlatformSetWindowPos(window, 0, restore.left, restore.top, restore.Width(), restore.Height(),
                             SWP_SHOWWINDOW | keep);
        break;
      }
      // Neither minimised nor maximised, so there is nothing to restore and showing it in place is
      // enough.
      [[fallthrough]];
    default:
      PlatformSetWindowPos(window, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | keep);
      break;
  }
  bool activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE;
  if (!child && activate) PlatformSetActiveWindow(window);
  return wasVisible;
}

bool PlatformGetWindowPlacement(PlatformWindow window, LPlatformPlacement* placement) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r || !placement || r->messageOnly) return false;
  // An empty normal rectangle is replaced by the current one just for a window in its normal
  // state; otherwise the current one would be the maximised or minimised place.
  placement->normal = r->normal.Empty() && !(r->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? r->rect : r->normal;
  // Visibility is checked first, so a hidden maximised window reports SW_HIDE and its maximised
  // state is not part of the answer.
  if (!(r->style & WS_VISIBLE)) {
    placement->showCommand = SW_HIDE;
  } else if (r->style & WS_MAXIMIZE) {
    placement->showCommand = SW_SHOWMAXIMIZED;
  } else if (r->style & WS_MINIMIZE) {
    placement->showCommand = SW_SHOWMINIMIZED;
  } else {
    placement->showCommand = SW_SHOWNORMAL;
  }
  return true;
}

bool PlatformSetWindowPlacement(PlatformWindow window, const LPlatformPlacement& placement) {
  bool restored;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!OwnedHere(r) || r->messageOnly) return false;
    // Stored before the show command runs, because PlatformShowWindow reads it to know where to
    // restore to.
    r->normal = placement.normal;
    restored = !(r->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  const LRect& n = placement.normal;
  // A minimised or maximised window is not moved now; it takes up the new rectangle when it is
  // next restored.
  if (restored) PlatformSetWindowPos(window, 0, n.left, n.top, n.Width(), n.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  PlatformShowWindow(window, placement.showCommand);
  return true;
}

bool PlatformIsWindowVisible(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  return r && IsVisibleLocked(r);
}

bool PlatformIsIconic(PlatformWindow window) {
  return (PlatformGetWindowLong(window, GWL_STYLE) & WS_MINIMIZE) != 0;
}

bool PlatformIsZoomed(PlatformWindow window) {
  return (PlatformGetWindowLong(window, GWL_STYLE) & WS_MAXIMIZE) != 0;
}

// Returns whether the window was disabled before, so false means either that it was enabled or
// that the call was refused.
bool PlatformEnableWindow(PlatformWindow window, bool enable) {
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!OwnedHere(r)) return false;
    wasDisabled = (r->style & WS_DISABLED) != 0;
    // Already in the wanted state, so no WM_ENABLE is sent and no input state is touched.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
      r->style &= ~WS_DISABLED;
    } else {
      r->style |= WS_DISABLED;
    }
  }
  // Done outside the lock and before WM_ENABLE, so the handler finds the window's input already
  // let go.
  if (!enable) ForgetDisabledWindowInput(window);
  PlatformSendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool PlatformIsWindowEnabled(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  return r && !(r->style & WS_DISABLED);
}

bool PlatformGetWindowRect(PlatformWindow window, LRect* rect) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r || !rect) return false;
  *rect = ScreenWindowRectLocked(r);
  return true;
}

bool PlatformGetClientRect(PlatformWindow window, LRect* rect) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r || !rect) return false;
  // Worked out in screen coordinates, of which just the size is kept: a client area starts at (0,
  // 0) in its own coordinates.
  LRect c = ScreenClientRectLocked(r);
  *rect = {0, 0, c.Width(), c.Height()};
  return true;
}

namespace {

// Moves the point by the client origin, forth (sign 1) or back (-1).
bool ShiftByClientOrigin(PlatformWindow window, LPoint* point, int32_t sign) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r || !point) return false;
  LRect c = ScreenClientRectLocked(r);
  point->x += sign * c.left;
  point->y += sign * c.top;
  return true;
}

}  // namespace

bool PlatformClientToScreen(PlatformWindow window, LPoint* point) { return ShiftByClientOrigin(window, point, 1); }

bool PlatformScreenToClient(PlatformWindow window, LPoint* point) { return ShiftByClientOrigin(window, point, -1); }

// Goes by way of screen coordinates, and a window of 0 stands for the screen itself. With client
// origins at (100, 50) and (30, 20), the point (5, 5) becomes (105, 55) and then (75, 35).
void PlatformMapWindowPoints(PlatformWindow from, PlatformWindow to, LPoint* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (from) PlatformClientToScreen(from, &points[i]);
    if (to) PlatformScreenToClient(to, &points[i]);
  }
}

// The reverse of taking the insets off: grows a client rectangle into the window rectangle around
// it. A menu adds a fixed 20 on top, whatever its contents.
bool PlatformAdjustWindowRectEx(LRect* rect, uint32_t style, bool menu, uint32_t exStyle) {
  if (!rect) return false;
  LRect in = FrameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top + (menu ? 20 : 0);
  rect->right += in.right;
  rect->bottom += in.bottom;
  return true;
}

namespace {

PlatformWindow DeepestLocked(LWindowRecord* r, LPoint p, uint32_t thread) {
  // The first child hit wins, so the list has to run from front to back. Siblings further down are
  // not tried, even if the search inside that child goes no deeper.
  for (PlatformWindow c : r->children) {
    LWindowRecord* child = FindWindowLocked(c);
    if (!child || !(child->style & WS_VISIBLE) || !HitsLocked(child, p)) continue;
    // A disabled child gives the point to its parent, not to a sibling lying beneath it.
    if (child->style & WS_DISABLED) return r->handle;
    (void)thread;
    return DeepestLocked(child, p, thread);
  }
  return r->handle;
}

}  // namespace

PlatformWindow PlatformWindowFromPoint(LPoint screenPoint) {
  // Collected under the lock and asked after it is released, since the WM_NCHITTEST handlers may
  // call functions that lock again.
  std::vector<PlatformWindow> candidates;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    uint32_t thread = PlatformCurrentThreadId();
    for (PlatformWindow w : TopLevelWindowsLocked()) {
      LWindowRecord* r = FindWindowLocked(w);
      if (!r || !IsVisibleLocked(r) || !HitsLocked(r, screenPoint)) continue;
      candidates.push_back(DeepestLocked(r, screenPoint, thread));
    }
  }
  // Windows of this thread that call themselves transparent let the point
  // through to the next window below.
  for (PlatformWindow w : candidates) {
    // A window of another thread is taken as it is, so a mouse lookup does not have to wait for
    // that thread to answer.
    if (PlatformWindowThreadId(w) != PlatformCurrentThreadId()) return w;
    // Packs x into the low and y into the high 16 bits. The unsigned casts stop a negative x from
    // spilling into y: x = -5 and y = 10 give 0x000AFFFB.
    int64_t lparam = (static_cast<int64_t>(static_cast<uint16_t>(screenPoint.y)) << 16) |
                     static_cast<uint16_t>(screenPoint.x);
    if (PlatformSendMessage(w, WM_NCHITTEST, 0, lparam) != HTTRANSPARENT) return w;
  }
  return 0;
}

PlatformWindow PlatformChildWindowFromPoint(PlatformWindow parent, LPoint clientPoint) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* p = FindWindowLocked(parent);
  if (!p) return 0;
  LRect c = ScreenClientRectLocked(p);
  LPoint screen{clientPoint.x + c.left, clientPoint.y + c.top};
  // Outside the client area the answer is 0, while inside it but over no child it is the parent
  // itself.
  if (screen.x < c.left || screen.x >= c.right || screen.y < c.top || screen.y >= c.bottom) return 0;
  for (PlatformWindow w : p->children) {
    LWindowRecord* child = FindWindowLocked(w);
    // Looks one level down and does not check styles, so hidden and disabled children are found
    // too, unlike in PlatformWindowFromPoint.
    if (child && HitsLocked(child, screen)) return w;
  }
  return parent;
}

// The points are relative to the window's top left corner and are turned into pixel rows at once,
// so the array is not needed afterwards. A count of 0 removes the region; 1 or 2 points enclose
// nothing and are refused.
bool PlatformSetWindowPolygonRegion(PlatformWindow window, const LPoint* points, int32_t count, bool redraw) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!OwnedHere(r) || count < 0 || (count > 0 && (count < 3 || !points))) return false;
  if (count == 0) {
    r->hasRegion = false;
    pixman_region32_clear(&r->region);
  } else {
    RasterisePolygon(points, count, &r->region);
    r->hasRegion = true;
  }
  if (redraw && IsVisibleLocked(r)) {
    // A new shape can uncover parts of the parent that the old one hid, so a child's whole
    // rectangle is repainted there as well.
    InvalidateUnderLocked(r, r->rect);
    InvalidateLocked(r, nullptr, true, true);
  }
  return true;
}

bool PlatformSetLayeredWindowAlpha(PlatformWindow window, uint8_t alpha) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!OwnedHere(r) || !(r->exStyle & WS_EX_LAYERED)) return false;
  r->alpha = alpha;
  // For a child, the parent's area has to be drawn again because the blend with what lies beneath
  // has changed.
  if (IsVisibleLocked(r)) InvalidateUnderLocked(r, r->rect);
  return true;
}
