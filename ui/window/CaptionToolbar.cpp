/*
 * Draws an icon, buttons, the title and an optional search box into a window's caption, and turns
 * non-client mouse messages there into button looks and commands. InstallCaptionToolbar connects
 * it: RefreshCaptionFrame chooses frameMode, and the handlers added to the window paint, size and
 * hit-test by that mode. In mode 1 the band is painted in the client area, otherwise over the
 * frame's caption. PaintBand also lays out the buttons, so hit tests, tips and the overflow menu
 * rely on the last paint. The handlers hold the toolbar's raw address, so it must live as long as
 * they can be called.
 */
#include "ui/window/CaptionToolbar.h"

#include <cairo.h>

#include <algorithm>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowFrame.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"
#include "ui/KeyInput.h"
#include "ui/window/FeatureSearchBox.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kSettingChange = 0x001A;
constexpr uint32_t kThemeChanged = 0x031A;
constexpr uint32_t kCompositionChanged = 0x031E;
constexpr const char16_t* kProperty = u"CaptionToolbar";
constexpr int32_t kOverflowImage = 357;
constexpr char16_t kOverflowText[] = u"Show the hidden options";

// Entry points of the window manager's library as the theme binding holds them.
using LCompositionEnabledProc = int32_t (*)(int32_t* enabled);
// Passed straight to the library, so the order of the fields is fixed; it differs from the left,
// top, right, bottom of a rectangle.
struct LMargins {
  int32_t left, right, top, bottom;
};
using LExtendFrameProc = int32_t (*)(PlatformWindow, const LMargins*);
using LDwmDefWindowProc = int32_t (*)(PlatformWindow, uint32_t, uint64_t, int64_t, int64_t* result);

// The key is the address AddHandler stored for the handler.
LCaptionToolbar* ToolbarOf(LWindowBase* window, LMessageHandlerData* data) {
  (void)window;
  return reinterpret_cast<LCaptionToolbar*>(data->key);
}

// Each half is sign-extended, as screen coordinates left of or above the primary monitor are
// negative: 0xFFF6 becomes -10, not 65526.
LPoint ScreenPoint(int64_t lparam) {
  return {static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
}

// A dialog procedure's own return value says whether the message was handled; the answer for the
// sender goes into this slot. So the handlers set it here before they return 1.
void SetResult(LWindowBase* window, int64_t result) {
  if (window->hwnd) PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, result);
}

// Red is in the high byte, unlike a GDI colour: 0x2D7FD2 is red 45, green 127, blue 210.
void SetRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The button images, drawn as line glyphs in a square of the size: new
// page, open folder, save disk, undo and redo arrows, the overflow chevron.
void DrawImage(cairo_t* cr, int32_t image, double x, double y, double size, bool greyed) {
  // The glyphs are given on a 16 by 16 grid and scaled to the size, line width included. A
  // 17-pixel image scales by 1.0625. Saving and restoring keeps the transform and line settings
  // from reaching the caller's later drawing.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size / 16.0, size / 16.0);
  cairo_set_line_width(cr, 1.3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetRgb(cr, greyed ? 0x7A7A7A : 0xE8E8E8);
  switch (image) {
    case 2633:  // a page with a folded corner
      cairo_move_to(cr, 3.5, 1.5);
      cairo_line_to(cr, 9.5, 1.5);
      cairo_line_to(cr, 12.5, 4.5);
      cairo_line_to(cr, 12.5, 14.5);
      cairo_line_to(cr, 3.5, 14.5);
      cairo_close_path(cr);
      cairo_move_to(cr, 9.5, 1.5);
      cairo_line_to(cr, 9.5, 4.5);
      cairo_line_to(cr, 12.5, 4.5);
      break;
    case 355:  // an open folder
      cairo_move_to(cr, 1.5, 13.5);
      cairo_line_to(cr, 1.5, 3.5);
      cairo_line_to(cr, 5.5, 3.5);
      cairo_line_to(cr, 7, 5);
      cairo_line_to(cr, 12.5, 5);
      cairo_line_to(cr, 12.5, 7.5);
      cairo_move_to(cr, 1.5, 13.5);
      cairo_line_to(cr, 4, 7.5);
      cairo_line_to(cr, 14.5, 7.5);
      cairo_line_to(cr, 12, 13.5);
      cairo_close_path(cr);
      break;
    case 354:  // a disk
      cairo_rectangle(cr, 2.5, 2.5, 11, 11);
      cairo_rectangle(cr, 5, 2.5, 6, 4);
      cairo_rectangle(cr, 4.5, 9, 7, 4.5);
      break;
    case 352:  // undo: an arrow bending back to the left
    case 353: {  // redo: its mirror
      if (image == 353) {
        // Together the two calls turn x into 16 - x, so the arrow tip at 2 lands at 14.
        cairo_translate(cr, 16, 0);
        cairo_scale(cr, -1, 1);
      }
      cairo_move_to(cr, 5, 3.5);
      cairo_line_to(cr, 2, 6.5);
      cairo_line_to(cr, 5, 9.5);
      cairo_move_to(cr, 2, 6.5);
      cairo_line_to(cr, 10, 6.5);
      cairo_curve_to(cr, 16, 6.5, 16, 13.5, 10, 13.5);
      cairo_line_to(cr, 7, 13.5);
      break;
    }
    case kOverflowImage:  // a double chevron
      for (double dx : {3.0, 8.0}) {
        cairo_move_to(cr, dx, 4.5);
        cairo_line_to(cr, dx + 3.5, 8);
        cairo_line_to(cr, dx, 11.5);
      }
      break;
    default:
      // A picture without a glyph still gets a plain box, so its button can be seen and used.
      cairo_rectangle(cr, 3.5, 3.5, 9, 9);
      break;
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

void PaintProgramIcon(cairo_t* cr, double x, double y, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size / 16.0, size / 16.0);
  cairo_rectangle(cr, 1, 2, 14, 12);
  SetRgb(cr, 0x2D7FD2);
  cairo_fill(cr);
  cairo_move_to(cr, 6, 5);
  cairo_line_to(cr, 11.5, 8);
  cairo_line_to(cr, 6, 11);
  cairo_close_path(cr);
  SetRgb(cr, 0xFFFFFF);
  cairo_fill(cr);
  cairo_restore(cr);
}

namespace {

// A separator: a dark line with a light one beside it.
void DrawSeparator(cairo_t* cr, int32_t x, int32_t top, int32_t height) {
  // Filled one-pixel rectangles cover whole pixels; a stroke along whole coordinates would blur
  // over two.
  cairo_rectangle(cr, x, top, 1, height);
  SetRgb(cr, 0x202020);
  cairo_fill(cr);
  cairo_rectangle(cr, x + 1, top, 1, height);
  SetRgb(cr, 0x5A5A5A);
  cairo_fill(cr);
}

// Pressed and hot looks: fill, a 1-pixel border, the image over them.
void DrawButtonLook(cairo_t* cr, const LCaptionButton& b, int32_t x, int32_t top, uint32_t fill, uint32_t border) {
  cairo_rectangle(cr, x, top, b.width, b.height);
  SetRgb(cr, fill);
  cairo_fill(cr);
  // The half-pixel inset centres the stroke on the outermost pixels. A 21-pixel button at x = 100
  // gets lines at 100.5 and 120.5, inside its own area.
  cairo_rectangle(cr, x + 0.5, top + 0.5, b.width - 1, b.height - 1);
  SetRgb(cr, border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void PaintNonClient(LCaptionToolbar* toolbar) {
  PlatformWindow hwnd = toolbar->window ? toolbar->window->hwnd : 0;
  if (!hwnd) return;
  // The frame with its own buttons and the menu bar first; the band goes
  // over its caption.
  PlatformPaintClassicFrame(hwnd);
  PlatformPaintMenuBar(hwnd);
  const uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(hwnd, GWL_STYLE));
  // WS_CAPTION consists of two style bits, one of them WS_BORDER, so a window with just a border
  // would pass a simple non-zero test.
  if ((style & WS_CAPTION) != WS_CAPTION) return;
  LRect w{};
  if (!PlatformGetWindowRect(hwnd, &w)) return;
  const LCaptionMeasures m = CaptionMeasuresOf(hwnd, toolbar->frameMode);
  // In window coordinates. The right end stops short of rightReserve, so the frame's own buttons,
  // painted above, stay uncovered.
  LRect band{m.side, m.top, w.Width() - 2 - m.rightReserve, m.top + m.caption};
  if (band.right <= band.left) return;
  cairo_t* cr = PlatformGetWindowFrameContext(hwnd);
  if (!cr) return;
  // Our frame's caption tones behind the band, so it joins the frame's buttons.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, band.top, 0, band.bottom);
  cairo_pattern_add_color_stop_rgb(gradient, 0, ((kCaptionTop >> 16) & 0xFF) / 255.0,
                                   ((kCaptionTop >> 8) & 0xFF) / 255.0, (kCaptionTop & 0xFF) / 255.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, ((kCaptionBottom >> 16) & 0xFF) / 255.0,
                                   ((kCaptionBottom >> 8) & 0xFF) / 255.0, (kCaptionBottom & 0xFF) / 255.0);
  cairo_rectangle(cr, band.left, band.top, band.Width(), band.Height());
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  toolbar->PaintBand(cr, band);
  PlatformReleaseWindowContext(cr);
}

void RedrawFrame(PlatformWindow hwnd) {
  // The two flags serve both ways of painting: the frame flag brings WM_NCPAINT for the band over
  // the caption, the invalidation brings WM_PAINT for the band in the client area.
  if (hwnd) PlatformRedrawWindow(hwnd, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// The message handlers of the toolbar.

int64_t OnPaint(LWindowBase* window, LMessageArgs*, LMessageHandlerData* data) {
  LCaptionToolbar* toolbar = ToolbarOf(window, data);
  if (toolbar->frameMode != 1 || !window->hwnd) return 0;
  // Composited: the band lives in the client area.
  LPaintStruct ps;
  if (!PlatformBeginPaint(window->hwnd, &ps)) return 1;
  if (ps.cairo) {
    LRect client{};
    PlatformGetClientRect(window->hwnd, &client);
    const LCaptionMeasures m = CaptionMeasuresOf(window->hwnd, 1);
    // A maximised window gets its band 2 pixels lower.
    int32_t offset = PlatformIsZoomed(window->hwnd) ? 2 : 0;
    toolbar->PaintBand(ps.cairo, {0, m.top + offset, client.right, m.top + m.caption + offset});
  }
  // Pairs with PlatformBeginPaint even when there was no context to draw on.
  PlatformEndPaint(window->hwnd, &ps);
  SetResult(window, 0);
  return 1;
}

int64_t OnNcPaint(LWindowBase* window, LMessageArgs*, LMessageHandlerData* data) {
  LCaptionToolbar* toolbar = ToolbarOf(window, data);
  // In mode 1 the band is client content, so the frame's painting is left to the others.
  if (toolbar->frameMode == 1) return 0;
  PaintNonClient(toolbar);
  SetResult(window, 0);
  return 1;
}

int64_t OnActivateOrText(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  LCaptionToolbar* toolbar = ToolbarOf(window, data);
  if (!window->hwnd) return 0;
  const auto message = static_cast<uint32_t>(data->value);
  // The default handling goes first: it stores the new text or redraws the caption, and the band
  // must then be painted over that. Its result is passed on, since the answer to WM_NCACTIVATE
  // decides whether the change of activation goes ahead.
  const int64_t result = PlatformDefWindowProc(window->hwnd, message, args->wparam, args->lparam);
  if (toolbar->frameMode == 1) {
    // Redrawing the frame while the user types would flicker the box.
    if (!toolbar->searchBox || !toolbar->searchBox->active) RedrawFrame(window->hwnd);
  } else {
    PaintNonClient(toolbar);
  }
  SetResult(window, result);
  return 1;
}

int64_t OnHitTest(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  LCaptionToolbar* toolbar = ToolbarOf(window, data);
  if (!window->hwnd) return 0;
  LRect w{};
  PlatformGetWindowRect(window->hwnd, &w);
  const LPoint p = ScreenPoint(args->lparam);
  int64_t hit = 0;
  if (toolbar->frameMode == 1) {
    // In mode 1 the window manager draws the minimise, maximise and close buttons, so it is asked
    // first; a point it claims is answered with its code.
    auto dwm = reinterpret_cast<LDwmDefWindowProc>(toolbar->theme.dwmDefWindowProc);
    int64_t answer = 0;
    if (toolbar->theme.theme && dwm && dwm(window->hwnd, WM_NCHITTEST, 0, args->lparam, &answer)) {
      SetResult(window, answer);
      return 1;
    }
    const LCaptionMeasures m = CaptionMeasuresOf(window->hwnd, 1);
    LRect a{0, 0, 0, 0};
    // Adjusting an empty rectangle gives the border thickness as negative edges. With a.top = -8
    // and the window's top at 100, the middle column from 100 to 107 below answers HTTOP and
    // resizes instead of dragging.
    PlatformAdjustWindowRectEx(&a, WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, false, 0);
    const int32_t column = (p.x >= w.left && p.x < w.left + m.side)       ? 0
                           : (p.x < w.right && p.x >= w.right - m.side) ? 2
                                                                        : 1;
    // Row and column pick a cell of the table below: 0 is the top or left edge, 1 the middle, 2
    // the bottom or right edge. The whole caption height counts as row 0.
    int32_t row = 1;
    if (p.y >= w.top && p.y < w.top + 4 + m.caption + m.top) {
      if (column == 1 && p.y < w.top - a.top) {
        SetResult(window, HTTOP);
        return 1;
      }
      row = 0;
    } else if (p.y < w.bottom && p.y >= w.bottom - m.side) {
      row = 2;
    }
    static constexpr int64_t kCodes[3][3] = {{HTTOPLEFT, HTCAPTION, HTTOPRIGHT},
                                             {HTLEFT, HTNOWHERE, HTRIGHT},
                                             {HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT}};
    hit = kCodes[row][column];
    if (hit == HTNOWHERE) {
      // The distance below the caption, where the menu bar is drawn. With the window's top at 0,
      // m.top 8, caption 23 and menu 20, d is p.y - 35, so 36 to 54 answer HTMENU. Lower points
      // return 0 and are left to the window.
      const int32_t d = p.y - 4 - m.caption - w.top - m.top;
      if (d > 0 && d < m.menu) {
        SetResult(window, HTMENU);
        return 1;
      }
      return 0;
    }
  } else {
    hit = PlatformDefWindowProc(window->hwnd, WM_NCHITTEST, args->wparam, args->lparam);
  }
  // The band's icon stands where the frame's system menu would be.
  if (hit == HTCAPTION || hit == HTSYSMENU) hit = toolbar->CaptionZone(p.x - w.left);
  SetResult(window, hit);
  return 1;
}

int64_t OnCalcSize(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  LCaptionToolbar* toolbar = ToolbarOf(window, data);
  // With a non-zero wparam, lparam points to a structure whose first rectangle is the proposed
  // window; what is left in it becomes the client area.
  if (toolbar->frameMode != 1 || !args->wparam || !args->lparam || !window->hwnd) return 0;
  // The client keeps the top edge: the composited caption is drawn in it.
  auto* proposed = reinterpret_cast<LRect*>(args->lparam);
  const LCaptionMeasures m = CaptionMeasuresOf(window->hwnd, 1);
  // With a side of 11, a window 800 wide keeps a client 778 wide. The top stays untouched, so
  // client y equals window y, which ButtonAt relies on.
  proposed->left += m.side;
  proposed->right -= m.side;
  proposed->bottom -= m.side;
  SetResult(window, 0);
  return 1;
}

int64_t OnThemeChange(LWindowBase* window, LMessageArgs*, LMessageHandlerData* data) {
  RefreshCaptionFrame(ToolbarOf(window, data));
  SetResult(window, 0);
  return 1;
}

int64_t OnSettingChange(LWindowBase*, LMessageArgs*, LMessageHandlerData*) { return 0; }

// The non-client mouse.
LPoint WindowRelative(LWindowBase* window, int64_t lparam) {
  LRect w{};
  PlatformGetWindowRect(window->hwnd, &w);
  LPoint p = ScreenPoint(lparam);
  return {p.x - w.left, p.y - w.top};
}

// The key here is an LNonClientMouse address, as AttachNonClientMouse stores it, so it is cast
// back to that type and not to the toolbar. Returning 0 lets the frame handle the message as well.
int64_t OnNcDown(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  reinterpret_cast<LNonClientMouse*>(data->key)->OnNcButtonDown(static_cast<int64_t>(args->wparam),
                                                               WindowRelative(window, args->lparam));
  return 0;
}
int64_t OnNcUp(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  reinterpret_cast<LNonClientMouse*>(data->key)->OnNcButtonUp(static_cast<int64_t>(args->wparam),
                                                             WindowRelative(window, args->lparam));
  return 0;
}
int64_t OnNcMove(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* receiver = reinterpret_cast<LNonClientMouse*>(data->key);
  // A request for the leave message serves once, so it is made on the first move after each leave.
  // The flag also pairs OnNcMouseEnter with OnNcMouseLeave.
  if (!receiver->tracking && window->hwnd) {
    PlatformTrackNonClientMouseLeave(window->hwnd);
    receiver->OnNcMouseEnter();
    receiver->tracking = 1;
  }
  receiver->OnNcMouseMove(static_cast<int64_t>(args->wparam), WindowRelative(window, args->lparam));
  return 0;
}
int64_t OnNcLeave(LWindowBase*, LMessageArgs*, LMessageHandlerData* data) {
  auto* receiver = reinterpret_cast<LNonClientMouse*>(data->key);
  if (receiver->tracking) {
    receiver->OnNcMouseLeave();
    receiver->tracking = 0;
  }
  return 0;
}

// Each node carries the object and the message it handles.
void AddHandler(LWindowBase* window, uint32_t message, LMessageHandlerProc proc, void* object) {
  // The message is passed a second time as the node's value, which lets OnActivateOrText serve two
  // messages and tell them apart.
  if (!window->AddMessageHandler(message, proc, reinterpret_cast<uint64_t>(object), message, 0))
    OnAllocationFailure();
}

}  // namespace

// Keeps the tooltip pointer without copying the text, so the text must outlive the button.
void InitCaptionButton(LCaptionButton* button, PlatformWindow window, int32_t image, int32_t command,
                       const char16_t* tooltip) {
  button->window = window;
  button->image = image;
  button->command = command;
  button->tooltip = tooltip;
  // 14 horizontal dialog units become the side of a square button. Where the window cannot map
  // them, a base width of 6 is assumed: 14 * 6 / 4 = 21 pixels.
  LRect units{0, 0, 14, 0};
  if (!window || !PlatformMapDialogRect(window, &units)) units.right = 14 * 6 / 4;
  button->width = button->height = units.right;
}

// Measures the frame afresh on each call, so a change of style or system metrics is picked up. The
// painting, hit tests and tips must pass the same frameMode, or drawn and clickable places drift
// apart.
LCaptionMeasures CaptionMeasuresOf(PlatformWindow window, int32_t frameMode) {
  LCaptionMeasures m;
  const uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_STYLE));
  const uint32_t exStyle = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_EXSTYLE));
  m.caption = PlatformGetSystemMetrics(SM_CYCAPTION);
  m.menu = PlatformGetSystemMetrics(SM_CYMENU);
  int32_t buttonWidth = kCaptionButtonWidth;
  if (frameMode == 4) {
    // Our frame: its borders as the window's style has them now.
    LRect a{0, 0, 0, 0};
    // The caption bit is taken out so that a.top holds just the border. An edge of -4 gives a side
    // of 4; a maximised window counts as having no borders.
    PlatformAdjustWindowRectEx(&a, style & ~WS_CAPTION, false, exStyle);
    if (style & WS_MAXIMIZE) a = {0, 0, 0, 0};
    m.side = -a.left;
    m.top = -a.top;
  } else {
    const int32_t border = PlatformGetSystemMetrics(SM_CXFRAME);
    const int32_t padded =
        IsWindowsVistaOrLater() && !IsRunningUnderWine() ? PlatformGetSystemMetrics(SM_CXPADDEDBORDER) : 0;
    // With a border of 4 and padding of 4, mode 1 gets a side of 11 and a top of 8, the other
    // modes 8 and 8.
    m.side = border + padded + (frameMode == 1 ? 3 : 0);
    m.top = border + padded;
    if (frameMode == 1) buttonWidth += 6;
  }
  m.rightReserve = m.side;
  if (style & WS_SYSMENU) m.rightReserve += buttonWidth;
  // Either box style makes the frame show both buttons, hence two widths at once. The help button
  // appears only when neither is set. With a system menu and a maximise box the reserve is the
  // side plus three widths.
  if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
    m.rightReserve += 2 * buttonWidth;
  } else if (exStyle & WS_EX_CONTEXTHELP) {
    m.rightReserve += buttonWidth;
  }
  return m;
}

LCaptionToolbar::~LCaptionToolbar() {
  DestroyTip();
  delete searchBox;
  searchBox = nullptr;
  if (titleFont_) PlatformDeleteObject(titleFont_);
  while (buttons) {
    LCaptionButton* next = buttons->next;
    delete buttons;
    buttons = next;
  }
  // The property is removed only if it still names this toolbar; another one installed on the
  // window since then keeps its entry.
  if (window && window->hwnd && PlatformGetProp(window->hwnd, kProperty) == reinterpret_cast<int64_t>(this))
    PlatformRemoveProp(window->hwnd, kProperty);
}

// Draws from left to right, with x as the running position, and stores each shown button's place
// for the mouse code. Without a window it uses fixed measures and stops before the search box and
// title.
void LCaptionToolbar::PaintBand(cairo_t* cr, const LRect& strip) {
  PlatformWindow hwnd = window ? window->hwnd : 0;
  const LCaptionMeasures m = hwnd ? CaptionMeasuresOf(hwnd, frameMode) : LCaptionMeasures{0, 0, 23, 0, 19};
  const int32_t caption = m.caption;
  int32_t x = strip.left + 2 + (IsWindowsVersionAtLeast(6, 4) ? 4 : 0);
  const int32_t y = strip.top + (frameMode == 2 && hwnd && PlatformIsZoomed(hwnd) ? 3 : 0);
  // Icon.
  const int32_t icon = PlatformGetSystemMetrics(SM_CXSMICON);
  const int32_t iconTop = y + (caption - icon) / 2;
  PaintProgramIcon(cr, x, iconTop, icon);
  x += icon + 4;
  DrawSeparator(cr, x, iconTop, icon);
  x += 7;
  if (!overflowAdded) {
    // Set before the attempt, so a failed allocation is not repeated on each paint. Adding it at
    // the first paint puts it behind the buttons added until then; the layout finds it by command,
    // not by place.
    overflowAdded = true;
    AddCaptionButton(this, kOverflowImage, kOverflowCommand, kOverflowText);
  }
  const int32_t available = strip.right - strip.left - x - m.rightReserve - 20;
  // The buttons that fit, from the left; the overflow button when any is hidden.
  int32_t sum = 0;
  bool hidden = false;
  LCaptionButton* overflow = nullptr;
  for (LCaptionButton* b = buttons; b; b = b->next) {
    if (b->command == kOverflowCommand) {
      overflow = b;
      continue;
    }
    // Asks for room for this button and one more of its width, which keeps a place for the
    // overflow button. With 21-pixel buttons and 100 available, the third needs more than 88 and
    // shows; the fourth needs more than 110 and is hidden. The sum also grows for hidden buttons,
    // so later ones of equal width stay hidden too.
    b->visible = available > sum + 2 * (b->width + 1);
    hidden |= !b->visible;
    sum += b->width + 1;
  }
  if (overflow) overflow->visible = hidden;
  for (LCaptionButton* b = buttons; b; b = b->next) {
    if (!b->visible) continue;
    const int32_t top = y + (caption - b->width) / 2;
    // Stored without the side border in every mode, as ButtonAt takes the side off the mouse
    // position. In mode 1 x is already a client coordinate. In mode 2 with a side of 8, a button
    // drawn at 41 is stored as 33, and a click at window x 41 gives 33 again.
    b->x = x - (frameMode == 1 ? 0 : m.side);
    b->y = top;
    if (!b->enabled) {
      DrawImage(cr, b->image, x + 2, top + 2, b->width - 4, true);
    } else {
      // Pressed wins over hot, since a button under the mouse is usually both.
      if (b->pressed) {
        DrawButtonLook(cr, *b, x, top, 0x1C4E80, 0x2D7FD2);
      } else if (b->hot) {
        DrawButtonLook(cr, *b, x, top, 0x3A5A7A, 0x2D7FD2);
      }
      DrawImage(cr, b->image, x + 2, top + 2, b->width - 4, false);
    }
    x += b->width + 1;
  }
  DrawSeparator(cr, x + 5, iconTop, icon);
  x += 11 + (frameMode == 1 ? 2 : 0);
  // With no room left, neither the search box nor the title is painted.
  if (x >= available || !hwnd) return;
  int32_t titleRight = frameMode == 1 ? strip.right - m.rightReserve : strip.right;
  if (searchBox) {
    searchBox->Paint(cr, strip, m.rightReserve);
    // The title ends one icon width before the box, taken from where the box stands after its own
    // painting.
    if (!searchBox->hidden) titleRight = searchBox->rect.left - icon;
  }
  // The title.
  char16_t title[261];
  const int32_t n = PlatformGetWindowText(hwnd, title, 261);
  if (n <= 0) return;
  PlatformDc dc = PlatformCreateDcOverCairo(cr);
  if (!dc) return;
  // Made at the first paint and kept until the destructor. The negative height asks for a
  // character height of 12 pixels, not counting the internal leading.
  if (!titleFont_) {
    LLogFont lf;
    lf.height = -12;
    std::u16string face = kDialogFace;
    face.copy(lf.faceName, face.size());
    titleFont_ = PlatformCreateFontIndirect(lf);
  }
  PlatformGdiObject old = PlatformSelectObject(dc, titleFont_);
  PlatformSetBkMode(dc, TRANSPARENT);
  PlatformSetTextColor(dc, 0xFFFFFF);
  // Ten vertical dialog units, mapped once and kept; 16 pixels where the window cannot map them.
  // In a caption of 23 the text then starts (23 - 16) / 2 = 3 pixels down.
  if (titleLineHeight_ <= 0) {
    LRect units{0, 0, 0, 10};
    titleLineHeight_ = PlatformMapDialogRect(hwnd, &units) ? units.bottom : 16;
  }
  const int32_t lineHeight = titleLineHeight_;
  const int32_t textTop = y + (caption - lineHeight) / 2;
  LRect text{x + 2, textTop, titleRight + 2, textTop + lineHeight};
  PlatformDrawText(dc, title, n, &text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The toolbar's font must be out of the context before that is deleted, as the font is used
  // again at the next paint.
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
}

// Tells where the caption drags the window: HTCAPTION lets the frame start a move, HTMENU keeps
// presses on the icon, buttons and search box from doing so. The left zone counts hidden buttons
// too and takes the last one's width: five buttons of 21 give 5 * 22 + 42 = 152 pixels.
int64_t LCaptionToolbar::CaptionZone(int32_t x) const {
  int32_t count = 0, width = 0;
  for (LCaptionButton* b = buttons; b; b = b->next) {
    ++count;
    width = b->width;
  }
  if (x < count * (width + 1) + 42) return HTMENU;
  if (ShownSearchBox() && BandX(x) >= searchBox->rect.left) return HTMENU;
  return HTCAPTION;
}

LFeatureSearchBox* LCaptionToolbar::ShownSearchBox() const { return searchBox && !searchBox->hidden ? searchBox : nullptr; }

// The search box works in the coordinates the band is painted in: client x in mode 1, where the
// side border has to come off, and window x otherwise.
int32_t LCaptionToolbar::BandX(int32_t windowX) const {
  if (frameMode != 1 || !window || !window->hwnd) return windowX;
  return windowX - CaptionMeasuresOf(window->hwnd, frameMode).side;
}

// The right and bottom edges are exclusive, so a point belongs to one button at most. Hidden
// buttons are skipped, as their stored place may be from an earlier paint.
LCaptionButton* LCaptionToolbar::ButtonAt(LPoint point) const {
  if (!window || !window->hwnd) return nullptr;
  const int32_t side = CaptionMeasuresOf(window->hwnd, frameMode).side;
  const int32_t x = point.x - side;
  for (LCaptionButton* b = buttons; b; b = b->next) {
    if (!b->visible) continue;
    if (x >= b->x && x < b->x + b->width && point.y >= b->y && point.y < b->y + b->height) return b;
  }
  return nullptr;
}

void LCaptionToolbar::Redraw() const {
  if (window) RedrawFrame(window->hwnd);
}

void LCaptionToolbar::OnNcButtonDown(int64_t, LPoint point) {
  // The search box has first call on the press; a button only takes on its pressed look here, and
  // its command waits for the release.
  if (searchBox && searchBox->HandleMouseDown(BandX(point.x), point.y)) return;
  LCaptionButton* b = ButtonAt(point);
  if (!b || !b->enabled) return;
  b->pressed = 1;
  Redraw();
}

void LCaptionToolbar::OnNcButtonUp(int64_t, LPoint point) {
  // A release over a box that was armed just disarms it and goes no further to the buttons.
  if (LFeatureSearchBox* box = ShownSearchBox(); box && box->armed && box->HitTest(BandX(point.x), point.y)) {
    box->armed = false;
    return;
  }
  LCaptionButton* b = ButtonAt(point);
  if (!b || !window || !window->hwnd) return;
  if (b->command == kOverflowCommand) {
    PlatformMenu menu = BuildHiddenMenu();
    if (!menu) return;
    LRect w{};
    PlatformGetWindowRect(window->hwnd, &w);
    const int32_t side = CaptionMeasuresOf(window->hwnd, frameMode).side;
    LPoint clientTop{0, 0};
    PlatformClientToScreen(window->hwnd, &clientTop);
    // The menu hangs from the button's right edge. In mode 1 the client starts at the window's
    // top, so the toolbar's height is added to get below the band; in the other modes that height
    // is 0 and the client's top is already below it. A choice reaches the window as WM_COMMAND,
    // like a click on the button.
    PlatformTrackPopupMenu(menu, TPM_RIGHTALIGN, w.left + side + b->x + b->width,
                           clientTop.y + GetCaptionToolbarHeight(window->hwnd), window->hwnd);
    PlatformDestroyMenu(menu);
    return;
  }
  if (!b->enabled) return;
  // The looks are reset before the send, which returns only when the command has finished, perhaps
  // after a dialog; the button would look pressed all that time.
  b->pressed = 0;
  b->hot = 0;
  Redraw();
  PlatformSendMessage(window->hwnd, WM_COMMAND, static_cast<uint64_t>(b->command), 0);
}

void LCaptionToolbar::OnNcMouseMove(int64_t, LPoint point) {
  if (searchBox && searchBox->HandleMouseMove(BandX(point.x), point.y)) return;
  LCaptionButton* under = ButtonAt(point);
  bool changed = false;
  if (under && under->enabled) {
    if (!under->hot) {
      under->hot = 1;
      changed = true;
    }
    // Must be set before the call below, which hands the string's buffer to the tooltip.
    tooltip_ = TooltipText(*under);
    ShowButtonTip(*under);
  } else {
    tooltip_.clear();
    DestroyTip();
  }
  // Clears the look of the button the mouse came from. Disabled ones can be skipped, as
  // SetCaptionButtonEnabled cleared them. The frame is redrawn only if a look changed, not on
  // every move.
  for (LCaptionButton* b = buttons; b; b = b->next) {
    if (b == under || !b->enabled || !(b->hot || b->pressed)) continue;
    b->hot = b->pressed = 0;
    changed = true;
  }
  if (changed) Redraw();
}

void LCaptionToolbar::OnNcMouseLeave() {
  bool changed = false;
  for (LCaptionButton* b = buttons; b; b = b->next) {
    if (!b->enabled || !(b->hot || b->pressed)) continue;
    b->hot = b->pressed = 0;
    changed = true;
  }
  tooltip_.clear();
  DestroyTip();
  if (changed) Redraw();
}

// One tooltip window with a single tool serves the buttons in turn: the tool is added for the
// first and then moved and given new text for the next.
void LCaptionToolbar::ShowButtonTip(const LCaptionButton& button) {
  if (!window || !window->hwnd) return;
  const PlatformWindow owner = window->hwnd;
  // The tip is owned by the window and may have been destroyed along with it, so a dead handle is
  // dropped and a new tip made.
  if (tipWindow_ && !PlatformIsWindow(tipWindow_)) tipWindow_ = 0;
  if (!tipWindow_) {
    PlatformRegisterStandardControls();
    tipWindow_ = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                      0, 0, 0, 0, owner, 0, nullptr);
    if (!tipWindow_) return;  // no tip then
    PlatformSetWindowPos(tipWindow_, kWindowTopmost, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    tipButton_ = nullptr;
  }
  // Moves within one button change nothing, so the tip's delay keeps running.
  if (tipButton_ == &button) return;
  // The tool lies in client coordinates: in mode 1 the band is the client,
  // otherwise the caption above the client's top edge.
  LRect tool{button.x, button.y, button.x + button.width, button.y + button.height};
  if (frameMode != 1) {
    LRect outer{};
    PlatformGetWindowRect(owner, &outer);
    LPoint clientTop{0, 0};
    PlatformClientToScreen(owner, &clientTop);
    const int32_t side = CaptionMeasuresOf(owner, frameMode).side;
    // The band's left edge in client coordinates. With the window at 100, a side of 8 and the
    // client at 108 it is 0. The tool's top is negative, as the caption lies above the client: 100
    // - 131 = -31.
    const int32_t bandLeft = outer.left + side - clientTop.x;
    tool = {bandLeft + button.x, outer.top - clientTop.y, bandLeft + button.x + button.width, 0};
  }
  LToolInfo info;
  // The tooltip subclasses the owner and watches its mouse messages itself, so none have to be
  // relayed.
  info.flags = TTF_SUBCLASS;
  info.window = owner;
  info.id = 0;
  info.rect = tool;
  info.text = tooltip_.c_str();
  if (tipButton_) {
    // Another button: the old tip goes and the new one waits its delay.
    PlatformSendMessage(tipWindow_, TTM_POP, 0, 0);
    PlatformSendMessage(tipWindow_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<int64_t>(&info));
    PlatformSendMessage(tipWindow_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<int64_t>(&info));
  } else {
    PlatformSendMessage(tipWindow_, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  }
  tipButton_ = &button;
}

void LCaptionToolbar::DestroyTip() {
  if (tipWindow_ && PlatformIsWindow(tipWindow_)) PlatformDestroyWindow(tipWindow_);
  tipWindow_ = 0;
  // The tool went with the window, so the next tip has to add it again even for the same button.
  tipButton_ = nullptr;
}

// Lists the buttons the last paint found no room for, with disabled ones greyed. The caller owns
// the menu and must destroy it.
PlatformMenu LCaptionToolbar::BuildHiddenMenu() const {
  PlatformMenu menu = PlatformCreatePopupMenu();
  if (!menu) return 0;
  for (LCaptionButton* b = buttons; b; b = b->next) {
    if (b->visible || b->command == kOverflowCommand) continue;
    PlatformAppendMenu(menu, MF_STRING | (b->enabled ? 0 : MF_GRAYED), static_cast<uint64_t>(b->command),
                       b->tooltip ? b->tooltip : u"");
  }
  return menu;
}

// Adds the first shortcut that matches the command, in brackets. The text is cut to 259 characters
// before and after, so a very long tooltip can lose part of its shortcut.
std::u16string LCaptionToolbar::TooltipText(const LCaptionButton& button) const {
  std::u16string text = button.tooltip ? button.tooltip : u"";
  if (text.size() > 259) text.resize(259);
  for (int32_t i = 0; shortcuts && i < shortcutCount; ++i) {
    if (shortcuts[i].command != button.command) continue;
    char16_t key[kShortcutTextSize];
    FormatShortcutKeyText(shortcuts[i].key, key);
    text += u" (";
    text += key;
    text += u")";
    if (text.size() > 259) text.resize(259);
    break;
  }
  return text;
}

void InstallCaptionToolbar(LCaptionToolbar* toolbar, LWindowBase* window) {
  if (!toolbar || !window) return;
  // Set first, since RefreshCaptionFrame and AddCaptionButton give up without a window.
  toolbar->window = window;
  if (toolbar->withSearchBox && !toolbar->searchBox) {
    toolbar->searchBox = CreateFeatureSearchBox();
    if (toolbar->searchBox) toolbar->searchBox->Attach(window, 1000, 1001, 1002);
  }
  AttachNonClientMouse(toolbar, window);
  // Settles frameMode before the handlers go in, as painting, sizing and hit-testing branch on it.
  RefreshCaptionFrame(toolbar);
  AddHandler(window, WM_PAINT, &OnPaint, toolbar);
  AddHandler(window, WM_NCCALCSIZE, &OnCalcSize, toolbar);
  AddHandler(window, WM_NCPAINT, &OnNcPaint, toolbar);
  AddHandler(window, WM_NCACTIVATE, &OnActivateOrText, toolbar);
  AddHandler(window, WM_SETTEXT, &OnActivateOrText, toolbar);
  AddHandler(window, WM_NCHITTEST, &OnHitTest, toolbar);
  AddHandler(window, kThemeChanged, &OnThemeChange, toolbar);
  AddHandler(window, kSettingChange, &OnSettingChange, toolbar);
  AddHandler(window, kCompositionChanged, &OnThemeChange, toolbar);
  if (window->hwnd) {
    // Lets GetCaptionToolbarHeight find the toolbar from a bare window handle.
    PlatformSetProp(window->hwnd, kProperty, reinterpret_cast<int64_t>(toolbar));
    RedrawFrame(window->hwnd);
  }
}

// Works only after InstallCaptionToolbar has set the window. The toolbar owns the button and
// deletes it in its destructor.
bool AddCaptionButton(LCaptionToolbar* toolbar, int32_t image, int32_t command, const char16_t* tooltip) {
  if (!toolbar || !toolbar->window) return false;
  auto* button = new (std::nothrow) LCaptionButton;
  if (!button) {
    OnAllocationFailure();
    return false;
  }
  InitCaptionButton(button, toolbar->window->hwnd, image, command, tooltip);
  // Walking the links themselves makes an empty list no special case. Appending keeps the buttons
  // on screen in the order they were added.
  LCaptionButton** tail = &toolbar->buttons;
  while (*tail) tail = &(*tail)->next;
  *tail = button;
  return true;
}

void SetCaptionButtonEnabled(LCaptionToolbar* toolbar, int32_t command, bool enabled) {
  if (!toolbar || !toolbar->window) return;
  for (LCaptionButton* b = toolbar->buttons; b; b = b->next) {
    if (b->command != command) continue;
    if ((b->enabled != 0) == enabled) return;
    b->enabled = enabled ? 1 : 0;
    // The mouse handlers skip disabled buttons, so a look left on here would come back when the
    // button is enabled again.
    if (!enabled) b->hot = b->pressed = 0;
    RedrawFrame(toolbar->window->hwnd);
    return;
  }
}

// The height the toolbar takes from the top of the client area, for placing content below it; 0 in
// the modes that paint over the frame.
int32_t GetCaptionToolbarHeight(PlatformWindow window) {
  auto* toolbar = reinterpret_cast<LCaptionToolbar*>(PlatformGetProp(window, kProperty));
  if (!toolbar || toolbar->frameMode != 1) return 0;
  const LCaptionMeasures m = CaptionMeasuresOf(window, 1);
  // The menu bar is drawn under the composited caption.
  const int32_t menu = toolbar->window && toolbar->window->GetMenu() ? m.menu : 0;
  // With a menu of 20, top 8 and caption 23 this is 55. The 4 extra pixels also appear in
  // OnHitTest and in the margins of RefreshCaptionFrame, and must stay equal there.
  return menu + m.top + 4 + m.caption;
}

// Chooses the mode again from the present theme and composition; it runs at installation and on
// each theme or composition change.
void RefreshCaptionFrame(LCaptionToolbar* toolbar) {
  if (!toolbar || !toolbar->window) return;
  PlatformWindow hwnd = toolbar->window->hwnd;
  toolbar->theme.Open(hwnd, u"window");
  auto composition = reinterpret_cast<LCompositionEnabledProc>(toolbar->theme.dwmIsCompositionEnabled);
  int32_t composed = 0;
  // The call answers with a result code, negative on failure, and puts the actual state into
  // composed, so both are tested.
  if (composition && composition(&composed) >= 0 && composed) {
    toolbar->frameMode = 1;
    if (auto extend = reinterpret_cast<LExtendFrameProc>(toolbar->theme.dwmExtendFrameIntoClientArea)) {
      const LCaptionMeasures m = CaptionMeasuresOf(hwnd, 1);
      // The frame is extended down over the caption area of the client: 23 + 8 + 4 = 35 pixels.
      // The menu is not part of it.
      const LMargins margins{0, 0, m.caption + m.top + 4, 0};
      extend(hwnd, &margins);
      LRect w{};
      if (PlatformGetWindowRect(hwnd, &w)) SetClientSize(hwnd, w.Width(), w.Height());
    }
    return;
  }
  if (toolbar->theme.theme) {
    // Without composition a themed window gets mode 2 on Vista or later and mode 3 on older
    // systems or under Wine; mode 4 is the unthemed frame.
    toolbar->frameMode = IsWindowsVistaOrLater() && !IsRunningUnderWine() ? 2 : 3;
  } else {
    toolbar->frameMode = 4;
  }
}

// Taking the base type converts a toolbar's address before AddHandler turns it into a number, so
// the casts in the OnNc handlers get back the same object. The receiver must outlive the window's
// use of these handlers.
void AttachNonClientMouse(LNonClientMouse* receiver, LWindowBase* window) {
  if (!receiver || !window) return;
  AddHandler(window, WM_NCLBUTTONDOWN, &OnNcDown, receiver);
  AddHandler(window, WM_NCLBUTTONUP, &OnNcUp, receiver);
  AddHandler(window, WM_NCMOUSEMOVE, &OnNcMove, receiver);
  AddHandler(window, WM_NCMOUSELEAVE, &OnNcLeave, receiver);
}
