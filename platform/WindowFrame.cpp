/*
 * Splits a window's rectangle into borders, caption band and buttons, and uses that one geometry
 * both to paint the frame and to answer hit tests, so what the user sees and what a click finds
 * stay in step. A click on a part arrives as a non-client message, becomes a WM_SYSCOMMAND sent
 * back to the window, and ends as a show command, a WM_CLOSE or a modal move or size loop. Between
 * messages two things are remembered: the caption button held down on this thread, and a
 * process-wide handover that may take over moving and sizing.
 */
#include "platform/WindowFrame.h"

#include <cairo.h>

#include <atomic>
#include <string>

#include "platform/Dialog.h"
#include "platform/Monitors.h"
#include "platform/WindowInput.h"
#include "platform/WindowInternal.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"

namespace {

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set. A plain non-zero
// test would give a caption to a window that has just a thin border.
bool HasCaption(uint32_t style) { return (style & WS_CAPTION) == WS_CAPTION; }

void SetRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The caption's band in window coordinates.
LRect CaptionBand(uint32_t style, uint32_t exStyle, const LRect& window) {
  // The left inset doubles as the thickness of the top border, and the top inset is that border
  // plus the caption. With insets of 4 left and right and 27 on top, a 300 wide window gets the
  // band {4, 4, 296, 27}.
  LRect in = FrameInsets(style, exStyle);
  if (!HasCaption(style)) return {};
  return {in.left, in.left, window.Width() - in.right, in.top};
}

}  // namespace

// Lists the buttons the style calls for from the right edge inwards and turns a button's place in
// that list into a rectangle. Painting and hit testing both call this, so a change of order or
// width reaches both.
LRect PlatformCaptionButtonRect(uint32_t style, uint32_t exStyle, const LRect& window, int64_t button) {
  LRect band = CaptionBand(style, exStyle, window);
  if (band.Empty() || !(style & WS_SYSMENU)) return {};
  // From the right: close, maximise, minimise; help only without those two.
  int64_t order[4];
  int32_t count = 0;
  order[count++] = HTCLOSE;
  // Either box style reserves both places. Child windows are left out because there the same two
  // bits mean WS_GROUP and WS_TABSTOP.
  const bool boxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0 && !(style & WS_CHILD);
  if (boxes) {
    order[count++] = HTMAXBUTTON;
    order[count++] = HTMINBUTTON;
  } else if (exStyle & WS_EX_CONTEXTHELP) {
    order[count++] = HTHELP;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (order[i] != button) continue;
    // With band.right at 296 and buttons 28 wide, close takes 268 to 296, maximise 240 to 268 and
    // minimise 212 to 240.
    int32_t right = band.right - i * kCaptionButtonWidth;
    return {right - kCaptionButtonWidth, band.top, right, band.bottom};
  }
  return {};
}

// Tests from the inside out: client area, then borders, then caption band. The point comes in
// screen coordinates and is made relative to the window before it is compared with the insets.
int64_t PlatformFrameHitTest(uint32_t style, uint32_t exStyle, const LRect& window, LPoint point) {
  if (point.x < window.left || point.x >= window.right || point.y < window.top || point.y >= window.bottom)
    return HTNOWHERE;
  const int32_t x = point.x - window.left, y = point.y - window.top;
  const int32_t w = window.Width(), h = window.Height();
  LRect in = FrameInsets(style, exStyle);
  const int32_t side = in.left;
  const bool inClient = x >= in.left && x < w - in.right && y >= in.top && y < h - in.bottom;
  if (inClient) return HTCLIENT;
  // The left inset serves as the border thickness on all four sides, so the caption, which lies
  // within the top inset, does not count as border.
  const bool onBorder = x < side || x >= w - side || y < side || y >= h - side;
  if (onBorder) {
    if (!(style & WS_THICKFRAME)) return HTBORDER;
    // Corners reach further along an edge than the border is thick, which makes them easier to
    // grab. With a border of 4, the point (10, 2) is on the top edge and within 16 of the left, so
    // it gives HTTOPLEFT.
    const bool left = x < kFrameCornerReach, right = x >= w - kFrameCornerReach;
    const bool top = y < kFrameCornerReach, bottom = y >= h - kFrameCornerReach;
    if (y < side) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (y >= h - side) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (x < side) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  LRect band = CaptionBand(style, exStyle, window);
  if (!band.Empty() && y >= band.top && y < band.bottom) {
    for (int64_t button : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP}) {
      LRect r = PlatformCaptionButtonRect(style, exStyle, window, button);
      if (!r.Empty() && x >= r.left && x < r.right) return button;
    }
    // The system menu's spot is a square at the left end, as wide as the band is high. Painting
    // indents the title by the same amount.
    if ((style & WS_SYSMENU) && x < band.left + band.Height()) return HTSYSMENU;
    return HTCAPTION;
  }
  return HTBORDER;
}

void PlatformPaintClassicFrame(PlatformWindow window) {
  const uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_STYLE));
  const uint32_t exStyle = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_EXSTYLE));
  LRect screen;
  if (!PlatformGetWindowRect(window, &screen)) return;
  cairo_t* cr = PlatformGetWindowFrameContext(window);
  if (!cr) return;
  // Borders in the caption's darker tone with a lighter inner line.
  SetRgb(cr, kCaptionTop);
  cairo_paint(cr);
  LRect band = CaptionBand(style, exStyle, screen);
  if (!band.Empty()) {
    // The gradient runs in window coordinates, like the rectangle filled with it. Its two stops
    // repeat the values of kCaptionTop and kCaptionBottom, so a change of colour has to be made in
    // both places.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, band.top, 0, band.bottom);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0x30 / 255.0, 0x30 / 255.0, 0x30 / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0x4B / 255.0, 0x4B / 255.0, 0x4B / 255.0);
    cairo_rectangle(cr, band.left, band.top, band.Width(), band.Height());
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // Cairo's context holds its own reference to the pattern while it is the source, so this one
    // can be dropped here.
    cairo_pattern_destroy(gradient);
    // The buttons' glyphs in light grey lines.
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 1);
    // Shrinks to the left edge of the leftmost button, so that the title stops short of the
    // buttons whichever of them the style has.
    int32_t textRight = band.right;
    for (int64_t button : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP}) {
      LRect r = PlatformCaptionButtonRect(style, exStyle, screen, button);
      if (r.Empty()) continue;
      textRight = std::min(textRight, r.left);
      const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0, k = 4.5;
      if (button == HTCLOSE) {
        cairo_move_to(cr, cx - k, cy - k);
        cairo_line_to(cr, cx + k, cy + k);
        cairo_move_to(cr, cx + k, cy - k);
        cairo_line_to(cr, cx - k, cy + k);
      } else if (button == HTMAXBUTTON) {
        cairo_rectangle(cr, cx - k + 0.5, cy - k + 0.5, 2 * k - 1, 2 * k - 1);
      } else if (button == HTMINBUTTON) {
        cairo_move_to(cr, cx - k, cy + 0.5);
        cairo_line_to(cr, cx + k, cy + 0.5);
      } else {
        // A question mark: two curves form the hook and its stem, and the short line below is the
        // dot.
        cairo_move_to(cr, cx - 3, cy - 3);
        cairo_curve_to(cr, cx - 3, cy - 7, cx + 3, cy - 7, cx + 3, cy - 3);
        cairo_curve_to(cr, cx + 3, cy, cx, cy, cx, cy + 2);
        cairo_move_to(cr, cx, cy + 4);
        cairo_line_to(cr, cx, cy + 5);
      }
      // Stroking also clears the path, so the next button's glyph starts from an empty one.
      cairo_stroke(cr);
    }
    // The title in white, in the dialog face.
    char16_t title[260];
    int32_t n = PlatformGetWindowText(window, title, 260);
    PlatformDc dc = PlatformCreateDcOverCairo(cr);
    if (dc) {
      LLogFont lf;
      // A negative height asks GDI for the character height, without the internal leading that a
      // positive cell height would include.
      lf.height = -12;
      std::u16string face = kDialogFace;
      face.copy(lf.faceName, face.size());
      PlatformGdiObject font = PlatformCreateFontIndirect(lf);
      PlatformGdiObject old = PlatformSelectObject(dc, font);
      PlatformSetBkMode(dc, TRANSPARENT);
      PlatformSetTextColor(dc, 0xFFFFFF);
      const int32_t indent = (style & WS_SYSMENU) ? band.Height() : 6;
      LRect text{band.left + indent, band.top, textRight - 4, band.bottom};
      PlatformDrawText(dc, title, n, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      // The font must be out of the DC before it is deleted, so the previous object goes back in
      // first. The DC in turn goes before the cairo context it draws on is released.
      PlatformSelectObject(dc, old);
      PlatformDeleteObject(font);
      PlatformDeleteDc(dc);
    }
  }
  PlatformReleaseWindowContext(cr);
}

namespace {

// The caption button pressed and not yet released, per thread.
thread_local int64_t pressedButton = HTNOWHERE;

// Atomic because it may be set on one thread while another starts a move. The loop loads it once,
// so the pointer it tests is also the one it calls.
std::atomic<LMoveSizeHandover> g_moveSizeHandover{nullptr};

// Moves (edge 0) or sizes (a WMSZ_ edge) the window with the mouse until
// the button is released; Esc puts it back.
void MoveSizeLoop(PlatformWindow window, uint64_t edge) {
  // A handover that returns true has taken the whole operation, so none of the messages below are
  // sent from here. On false the loop runs as if there were none.
  if (LMoveSizeHandover handover = g_moveSizeHandover.load(); handover && handover(window, edge)) return;
  LRect start;
  LPoint from;
  if (!PlatformGetWindowRect(window, &start) || !PlatformGetCursorPos(&from)) return;
  LPlatformMinMaxInfo limits;
  LRect screen = PlatformVirtualScreen();
  // The defaults go in before the message is sent, so a window that ignores WM_GETMINMAXINFO still
  // gets sensible limits and one that answers changes just the fields it cares about.
  limits.maxSize = limits.maxTrackSize = {screen.Width(), screen.Height()};
  limits.minTrackSize = {kMinTrackWidth, kMinTrackHeight};
  PlatformSendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<int64_t>(&limits));
  PlatformSendMessage(window, WM_ENTERSIZEMOVE, 0, 0);
  PlatformSetCapture(window);
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  for (bool going = true; going;) {
    LWindowMessage m;
    // A quit request ends this inner loop and is posted again with its exit code, because the
    // thread's outer loop has to see it too.
    if (!PlatformGetWindowMessage(&m)) {
      PlatformPostQuitMessage(static_cast<int32_t>(m.wparam));
      break;
    }
    switch (m.message) {
      case WM_MOUSEMOVE: {
        LPoint now;
        PlatformGetCursorPos(&now);
        // Offsets are taken from where the drag began, not from the last step, so a window held at
        // a limit follows the mouse again at the right spot.
        const int32_t dx = now.x - from.x, dy = now.y - from.y;
        LRect r = start;
        if (edge == 0) {
          r = {start.left + dx, start.top + dy, start.right + dx, start.bottom + dy};
          PlatformSendMessage(window, WM_MOVING, 0, reinterpret_cast<int64_t>(&r));
        } else {
          if (left) r.left += dx;
          if (right) r.right += dx;
          if (top) r.top += dy;
          if (bottom) r.bottom += dy;
          // The side that moves gives way to the limits.
          auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
          int32_t w = clamp(r.Width(), limits.minTrackSize.x, limits.maxTrackSize.x);
          int32_t h = clamp(r.Height(), limits.minTrackSize.y, limits.maxTrackSize.y);
          // The opposite side stays put. Dragging the left edge of a window from 100 to 300 right
          // by 150 leaves a width of 50; raised to a minimum of 112, it puts the left side at 188.
          if (left) r.left = r.right - w; else r.right = r.left + w;
          if (top) r.top = r.bottom - h; else r.bottom = r.top + h;
          // The window may still change the rectangle through the pointer, and what it leaves
          // there is applied without another clamp.
          PlatformSendMessage(window, WM_SIZING, edge, reinterpret_cast<int64_t>(&r));
        }
        PlatformSetWindowPos(window, 0, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      }
      case WM_LBUTTONUP:
        going = false;
        break;
      case WM_KEYDOWN:
        if (m.wparam == VK_ESCAPE) {
          PlatformSetWindowPos(window, 0, start.left, start.top, start.Width(), start.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE);
          going = false;
        }
        break;
      case WM_CAPTURECHANGED:
        // The window hears of the change first. If the capture has really gone elsewhere, the drag
        // ends where it stands, without going back to the start.
        PlatformDispatchWindowMessage(m);
        if (PlatformGetCapture() != window) going = false;
        break;
      default:
        // Other input is dropped while the drag lasts; painting, timers and the like still reach
        // their windows.
        if (!IsInputMessage(m.message)) PlatformDispatchWindowMessage(m);
        break;
    }
  }
  // Released just when still held here, so a capture that another window took during the drag is
  // left alone.
  if (PlatformGetCapture() == window) PlatformReleaseCapture();
  PlatformSendMessage(window, WM_EXITSIZEMOVE, 0, 0);
}

bool IsCaptionButton(int64_t part) {
  return part == HTCLOSE || part == HTMAXBUTTON || part == HTMINBUTTON || part == HTHELP;
}

}  // namespace

// Works in two rounds: the mouse cases send WM_SYSCOMMAND instead of acting, which lets the
// window's own procedure see or replace the command, and what comes back here is carried out.
bool PlatformFrameDefault(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam,
                          int64_t* result) {
  *result = 0;
  const auto part = static_cast<int64_t>(wparam);
  switch (message) {
    case WM_NCLBUTTONDOWN:
      if (IsCaptionButton(part)) {
        pressedButton = part;
      } else if (part == HTCAPTION) {
        PlatformSendMessage(window, WM_SYSCOMMAND, SC_MOVE | 2, lparam);
      } else if (part >= HTLEFT && part <= HTBOTTOMRIGHT) {
        // The HT codes from HTLEFT to HTBOTTOMRIGHT run in the same order as the WMSZ codes, which
        // start at 1. HTTOP is 12 and HTLEFT 10, so the result is 3, WMSZ_TOP.
        PlatformSendMessage(window, WM_SYSCOMMAND, SC_SIZE | static_cast<uint64_t>(part - HTLEFT + 1), lparam);
      }
      return true;
    case WM_NCLBUTTONUP: {
      const int64_t pressed = pressedButton;
      // Cleared before acting, since the command below may close the window or run a loop of its
      // own. A button acts when press and release fall on the same one; letting go elsewhere
      // cancels it.
      pressedButton = HTNOWHERE;
      if (pressed != part || !IsCaptionButton(part)) return true;
      if (part == HTCLOSE) {
        PlatformSendMessage(window, WM_SYSCOMMAND, SC_CLOSE, lparam);
      } else if (part == HTMAXBUTTON) {
        PlatformSendMessage(window, WM_SYSCOMMAND, PlatformIsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      } else if (part == HTMINBUTTON) {
        PlatformSendMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, lparam);
      } else {
        // Help asks the window for its help.
        PlatformSendMessage(window, WM_HELP, 0, 0);
      }
      return true;
    }
    case WM_SYSCOMMAND:
      // The low four bits carry details, such as the sizing edge, and are masked off to find the
      // command.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          PlatformSendMessage(window, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          PlatformShowWindow(window, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          PlatformShowWindow(window, SW_SHOWMAXIMIZED);
          break;
        case SC_RESTORE:
          PlatformShowWindow(window, SW_RESTORE);
          break;
        case SC_MOVE:
          MoveSizeLoop(window, 0);
          break;
        case SC_SIZE:
          MoveSizeLoop(window, wparam & 0xF);
          break;
        case SC_CONTEXTHELP:
          PlatformSendMessage(window, WM_HELP, 0, 0);
          break;
        default:
          break;
      }
      return true;
    case WM_SYSKEYDOWN:
      if (wparam == VK_F4) {
        // The key goes to whichever window has the focus, often a child, while Alt+F4 is meant for
        // the top-level window around it.
        PlatformWindow root = PlatformGetAncestor(window, GA_ROOT);
        PlatformSendMessage(root ? root : window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Setting null brings back the built-in loop; a drag already under way is not affected.
void SetMoveSizeHandover(LMoveSizeHandover handover) { g_moveSizeHandover.store(handover); }
