/*
 * Helpers that let a control be restyled by replacing its window procedure and painting it with
 * shared brushes. SubclassControl stores the replaced procedure in a window property, CallKeptProc
 * forwards messages to it, and UnsubclassControl restores it and drops the property, so forwarding
 * has to come before unsubclassing. LDarkPaint brackets one paint between its constructor and
 * destructor. Colours stay 0xRRGGBB until DarkRgb swaps them at the drawing call.
 */
#include "ui/dark/DarkControlCommon.h"

#include <map>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

LWindowBase* OwningWindowOf(PlatformWindow control) {
  PlatformWindow parent = control ? PlatformGetParent(control) : 0;
  if (!parent) return nullptr;
  auto* window = reinterpret_cast<LWindowBase*>(PlatformGetWindowLong(parent, DWLP_USER));
  // The object counts only if it names this parent as its own window; a zero slot or a mismatch
  // gives null.
  return window && window->hwnd == parent ? window : nullptr;
}

PlatformWindow DarkControlOf(LWindowBase* window, int32_t id) {
  if (!window || !window->darkTheme || !window->hwnd) return 0;
  return PlatformGetDlgItem(window->hwnd, id);
}

void SubclassControl(PlatformWindow control, PlatformWindowProc proc, const char16_t* property) {
  // Use one property once per control: a second call with the same procedure would store that
  // procedure as its own predecessor, and CallKeptProc would recurse.
  const int64_t old = PlatformSetWindowLong(control, GWLP_WNDPROC, reinterpret_cast<int64_t>(proc));
  PlatformSetProp(control, property, old);
}

void UnsubclassControl(PlatformWindow control, const char16_t* property) {
  if (int64_t old = PlatformGetProp(control, property)) PlatformSetWindowLong(control, GWLP_WNDPROC, old);
  PlatformRemoveProp(control, property);
}

int64_t CallKeptProc(PlatformWindow control, uint32_t message, uint64_t wparam, int64_t lparam,
                     const char16_t* property) {
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(control, property));
  return old ? PlatformCallWindowProc(old, control, message, wparam, lparam)
             : PlatformDefWindowProc(control, message, wparam, lparam);
}

PlatformGdiObject SharedDarkBrush(uint32_t rgb) {
  // UI thread only; the brushes are few fixed colours.
  static std::map<uint32_t, PlatformGdiObject> brushes;
  PlatformGdiObject& brush = brushes[rgb];
  // A new key starts as 0, so a failed creation is tried again on the next call. Callers must not
  // delete the brush, since later calls return the same handle.
  if (!brush) brush = PlatformCreateSolidBrush(DarkRgb(rgb));
  return brush;
}

int32_t DialogUnitsX(PlatformWindow dialog, int32_t units) {
  LRect r{0, 0, units, 0};
  // Without a dialog or a mapping a unit counts as two pixels, so 7 units give 14.
  if (!dialog || !PlatformMapDialogRect(dialog, &r)) return units * 2;
  return r.right;
}

int32_t ShortWindowText(PlatformWindow window, char16_t (&text)[260]) {
  text[0] = 0;
  return window ? PlatformGetWindowText(window, text, 260) : 0;
}

LDarkPaint::LDarkPaint(PlatformWindow w) : w_(w) {
  LPaintStruct ps;
  PlatformBeginPaint(w, &ps);
  cairo_ = ps.cairo;
  paint_ = ps.paint;
  PlatformGetClientRect(w, &client_);
  if (ps.cairo) dc_ = PlatformCreateDcOverCairo(ps.cairo);
}

LDarkPaint::~LDarkPaint() {
  // The DC draws over the paint's cairo surface, so it goes before EndPaint, which receives the
  // values saved by the constructor.
  if (dc_) PlatformDeleteDc(dc_);
  LPaintStruct ps;
  ps.cairo = static_cast<_cairo*>(cairo_);
  ps.paint = paint_;
  PlatformEndPaint(w_, &ps);
}

void DrawDisabledVeil(PlatformDc dc, const LRect& rect) {
  LDrawContext g;
  g.Attach(dc, rect);
  g.EnableGdiplus();
  LSolidBrush veil(DarkRgb(kDarkDialog), 150);
  g.FillRectangleWith(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.Width()),
                      static_cast<float>(rect.Height()), veil);
}

void FillVerticalGradient(PlatformDc dc, const LRect& r, uint32_t top, uint32_t bottom) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  if (top == bottom) {
    PlatformFillRect(dc, r, SharedDarkBrush(top));
    return;
  }
  auto vertex = [](int32_t x, int32_t y, uint32_t rgb) {
    LTriVertex v;
    v.x = x;
    v.y = y;
    // Gradient vertices take 16-bit channels, so the byte moves to the high half: 0x4B becomes
    // 0x4B00.
    v.red = static_cast<uint16_t>(((rgb >> 16) & 0xFF) << 8);
    v.green = static_cast<uint16_t>(((rgb >> 8) & 0xFF) << 8);
    v.blue = static_cast<uint16_t>((rgb & 0xFF) << 8);
    return v;
  };
  const LTriVertex v[2] = {vertex(r.left, r.top, top), vertex(r.right, r.bottom, bottom)};
  const uint32_t pair[2] = {0, 1};
  PlatformGradientFill(dc, v, 2, pair, 1, GRADIENT_FILL_RECT_V);
}
