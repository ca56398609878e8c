// The default handling of window messages.
#include <cairo.h>

#include <algorithm>

#include "platform/Menu.h"
#include "platform/WindowInternal.h"
#include "platform/WindowFrame.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"

namespace {

// Each coordinate is cut to 16 bits first, or the sign bits of a negative x would overwrite y. For
// x -5 and y 10 the result is 0x000AFFFB.
int64_t PackPoint(int32_t x, int32_t y) {
  return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

// The int16_t cast brings the sign back: 0xFFFB reads as -5, as needed for points left of or above
// the screen origin.
int32_t PointX(int64_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
int32_t PointY(int64_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }

}  // namespace

int64_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  int64_t framed = 0;
  // The menu bar and then the frame get the first say. When either returns true its answer is
  // final, so the cases below see only what both declined.
  if (PlatformMenuBarDefault(window, message, wparam, lparam, &framed)) return framed;
  if (PlatformFrameDefault(window, message, wparam, lparam, &framed)) return framed;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const LCreateStruct*>(lparam);
      std::lock_guard<std::mutex> hold(WindowLock());
      // createParam and the rest are left to the window's own procedure; only the title is kept
      // here.
      if (LWindowRecord* r = FindWindowLocked(window); r && cs && cs->name) r->text = cs->name;
      return 1;
    }
    case WM_CLOSE:
      PlatformDestroyWindow(window);
      return 0;
    case WM_SETTEXT: {
      std::lock_guard<std::mutex> hold(WindowLock());
      LWindowRecord* r = FindWindowLocked(window);
      if (!r) return 0;
      // A null text clears the title.
      r->text = lparam ? reinterpret_cast<const char16_t*>(lparam) : u"";
      // The caption shows the title.
      if ((r->style & WS_CAPTION) == WS_CAPTION) InvalidateFrameLocked(r);
      return 1;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(lparam);
      // Zero has to be refused here, since wparam - 1 below is unsigned and would wrap to a huge
      // limit.
      if (!buffer || wparam == 0) return 0;
      std::lock_guard<std::mutex> hold(WindowLock());
      LWindowRecord* r = FindWindowLocked(window);
      if (!r) return 0;
      size_t n = std::min<size_t>(r->text.size(), wparam - 1);
      std::copy_n(r->text.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<int64_t>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> hold(WindowLock());
      LWindowRecord* r = FindWindowLocked(window);
      return r ? static_cast<int64_t>(r->text.size()) : 0;
    }
    case WM_ERASEBKGND: {
      // The colour is copied out under the lock so that the drawing runs without holding it.
      uint32_t colour;
      {
        std::lock_guard<std::mutex> hold(WindowLock());
        LWindowRecord* r = FindWindowLocked(window);
        if (!r || r->windowClass->background == kNoBackground) return 0;
        colour = r->windowClass->background;
      }
      auto* cr = reinterpret_cast<cairo_t*>(wparam);
      if (!cr) return 0;
      cairo_save(cr);
      // SOURCE replaces the pixels instead of blending over them; the save and restore around it
      // keep the operator from leaking into later drawing.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      // Red is the lowest byte: 0x00FF8000 gives red 0, green 128/255 and blue 1.
      cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                           ((colour >> 16) & 0xFF) / 255.0);
      cairo_paint(cr);
      cairo_restore(cr);
      return 1;
    }
    case WM_PRINTCLIENT: {
      // Printing the client into a device context: the class background
      // is erased into it when asked; the window's own drawing is its
      // procedure's to add.
      if (!(lparam & PRF_ERASEBKGND)) return 0;
      if ((lparam & PRF_CHECKVISIBLE) && !PlatformIsWindowVisible(window)) return 0;
      uint32_t colour;
      {
        std::lock_guard<std::mutex> hold(WindowLock());
        LWindowRecord* r = FindWindowLocked(window);
        if (!r || r->windowClass->background == kNoBackground) return 0;
        colour = r->windowClass->background;
      }
      LRect client;
      if (!PlatformGetClientRect(window, &client)) return 0;
      // The brush lives for this one fill and is deleted here, as nothing else holds it.
      PlatformGdiObject brush = PlatformCreateSolidBrush(colour);
      PlatformFillRect(static_cast<PlatformDc>(wparam), client, brush);
      PlatformDeleteObject(brush);
      return 0;
    }
    case WM_PAINT: {
      LPaintStruct ps;
      // Beginning and ending with no drawing between still validates the window; otherwise
      // WM_PAINT would keep coming back.
      PlatformBeginPaint(window, &ps);
      PlatformEndPaint(window, &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      LRect w;
      if (!PlatformGetWindowRect(window, &w)) return HTNOWHERE;
      // The menu bar is asked before the frame test, which is given only styles and the window
      // rectangle and so knows nothing of a menu.
      if (PlatformMenuBarHit(window, {PointX(lparam), PointY(lparam)})) return HTMENU;
      uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_STYLE));
      uint32_t exStyle = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_EXSTYLE));
      return PlatformFrameHitTest(style, exStyle, w, {PointX(lparam), PointY(lparam)});
    }
    case WM_NCPAINT:
      PlatformPaintClassicFrame(window);
      PlatformPaintMenuBar(window);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const LWindowPos*>(lparam);
      if (!pos) return 0;
      LRect c;
      PlatformGetClientRect(window, &c);
      if (!(pos->flags & SWP_NOMOVE)) {
        LPoint origin{0, 0};
        PlatformClientToScreen(window, &origin);
        // WM_MOVE reports the client origin in the parent's client coordinates, so the screen
        // point is mapped once more.
        PlatformMapWindowPoints(0, PlatformGetAncestor(window, GA_PARENT), &origin, 1);
        PlatformSendMessage(window, WM_MOVE, 0, PackPoint(origin.x, origin.y));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        uint64_t kind = PlatformIsZoomed(window) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // The client rectangle starts at 0, so right and bottom are its width and height: 800 by
        // 600 packs to 0x02580320.
        PlatformSendMessage(window, WM_SIZE, kind, PackPoint(c.right, c.bottom));
      }
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // Unhandled, these go up to the parent.
      if (PlatformWindow parent = PlatformGetAncestor(window, GA_PARENT)) {
        // If the parent's procedure leaves it to this function too, it climbs another level, until
        // a window handles it or no parent is left. The answer comes back the same way.
        return PlatformSendMessage(parent, message, wparam, lparam);
      }
      return 0;
    // By convention 1 means activate the window and still deliver the click.
    case WM_MOUSEACTIVATE:
      return 1;
    default:
      return 0;
  }
}
