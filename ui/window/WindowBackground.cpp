/*
 * Paints a window's background from a cached pattern brush. Attach puts handlers on the window
 * that lead back to this object. On an erase message Erase renders the kind through Paint into a
 * bitmap, makes a brush of it and fills the client area; later erases reuse the brush while the
 * size stays the same. ControlColour hands out that same brush, so it has nothing to give until an
 * erase has rendered one. A change of kind, colour or image is not noticed by itself: the reset
 * methods drop the brush so that the next erase renders again.
 */
#include "ui/window/WindowBackground.h"

#include <algorithm>

#include "platform/Dialog.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/CaptionToolbar.h"
#include "ui/window/WindowBase.h"

namespace {

int64_t EraseHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  // The value is the LBackground pointer that Attach registered, so the object has to outlive its
  // handlers.
  return reinterpret_cast<LBackground*>(data->value)->Erase(window, args->wparam);
}

int64_t ColourHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  return reinterpret_cast<LBackground*>(data->value)
      ->ControlColour(window, static_cast<PlatformDc>(args->wparam), static_cast<PlatformWindow>(args->lparam));
}

constexpr uint32_t kColourMessages[] = {WM_CTLCOLORSTATIC, WM_CTLCOLORDLG, WM_CTLCOLORBTN};

void Gradient(PlatformDc dc, const LRect& client, uint32_t from, uint32_t to, uint32_t mode) {
  // A channel's 8 bits go into the high byte of 16. Colour 0x00336699 has red in its low byte and
  // gives red 0x9900, green 0x6600 and blue 0x3300.
  auto vertex = [](int32_t x, int32_t y, uint32_t c) {
    LTriVertex v;
    v.x = x;
    v.y = y;
    v.red = static_cast<uint16_t>((c & 0xFF) << 8);
    v.green = static_cast<uint16_t>(c & 0xFF00);
    v.blue = static_cast<uint16_t>((c >> 8) & 0xFF00);
    return v;
  };
  LTriVertex v[2] = {vertex(client.left, client.top, from), vertex(client.right, client.bottom, to)};
  const uint32_t pair[2] = {0, 1};
  // If the gradient fill fails, the start colour alone covers the area.
  if (!PlatformGradientFill(dc, v, 2, pair, 1, mode)) {
    PlatformGdiObject solid = PlatformCreateSolidBrush(from);
    PlatformFillRect(dc, client, solid);
    PlatformDeleteObject(solid);
  }
}

}  // namespace

LBackground::~LBackground() {
  if (cachedBrush) PlatformDeleteObject(cachedBrush);
}

void LBackground::Attach(LWindowBase* to) {
  to->AddMessageHandler(WM_ERASEBKGND, &EraseHandler, 0, reinterpret_cast<uint64_t>(this), 0);
  for (uint32_t m : kColourMessages) to->AddMessageHandler(m, &ColourHandler, 0, reinterpret_cast<uint64_t>(this), 0);
  window = to;
}

void LBackground::Detach(LWindowBase* from) {
  while (LMessageHandler* h = from->Handlers()) from->RemoveMessageHandler(static_cast<uint32_t>(h->message), h->handler);
  window = nullptr;
}

void LBackground::ResetBrush() {
  if (cachedBrush) PlatformDeleteObject(cachedBrush);
  cachedBrush = 0;
  if (window && window->hwnd) PlatformRedrawWindow(window->hwnd, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void LBackground::ResetBrushNow() {
  if (cachedBrush) PlatformDeleteObject(cachedBrush);
  cachedBrush = 0;
  if (window && window->hwnd)
    PlatformRedrawWindow(window->hwnd, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

void LBackground::InvalidateArea(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The whole brush goes, though just the given area is repainted, as one bitmap serves the full
  // window.
  if (cachedBrush) PlatformDeleteObject(cachedBrush);
  cachedBrush = 0;
  if (window && window->hwnd) {
    LRect r{x, y, x + w, y + h};
    PlatformRedrawWindow(window->hwnd, &r, RDW_ERASE | RDW_INVALIDATE);
  }
}

int64_t LBackground::Erase(LWindowBase* on, uint64_t context) {
  if (!on || !on->hwnd || !context) return 0;
  // Kind 6 paints nothing: what was there stays.
  if (kind == kNone) return 1;
  LRect client;
  PlatformGetClientRect(on->hwnd, &client);
  // The strip under the caption toolbar is left out. Its height also enters the size test below,
  // so a change in it renders the brush anew.
  client.top += GetCaptionToolbarHeight(on->hwnd);
  if (!cachedBrush || client.Width() != width || client.Height() != height) {
    width = client.Width();
    height = client.Height();
    PlatformDc screen = PlatformCreateDisplayDc();
    LRect whole;
    PlatformGetClientRect(on->hwnd, &whole);
    // The bitmap covers the client area from its top left corner, toolbar strip included, so
    // pattern and window coordinates agree. An empty client area still gets one pixel.
    PlatformGdiObject bitmap = PlatformCreateCompatibleBitmap(screen, std::max(1, whole.right), std::max(1, whole.bottom));
    PlatformDc memory = PlatformCreateCompatibleDc(screen);
    PlatformDeleteDc(screen);
    if (!bitmap || !memory) {
      if (bitmap) PlatformDeleteObject(bitmap);
      if (memory) PlatformDeleteDc(memory);
      return 0;
    }
    PlatformGdiObject old = PlatformSelectObject(memory, bitmap);
    Paint(on, memory, client);
    // The bitmap has to be out of the DC before it is made into a brush and deleted.
    PlatformSelectObject(memory, old);
    PlatformDeleteDc(memory);
    PlatformGdiObject pattern = PlatformCreatePatternBrush(bitmap);
    PlatformDeleteObject(bitmap);
    if (cachedBrush) PlatformDeleteObject(cachedBrush);
    cachedBrush = pattern;
  }
  PlatformDc dc = PlatformCreateDcOverCairo(reinterpret_cast<_cairo*>(context));
  PlatformFillRect(dc, client, cachedBrush);
  PlatformDeleteDc(dc);
  return 1;
}

int64_t LBackground::ControlColour(LWindowBase* on, PlatformDc dc, PlatformWindow control) {
  if (!on || !cachedBrush) return 0;
  PlatformSetBkMode(dc, TRANSPARENT);
  LRect r;
  PlatformGetWindowRect(control, &r);
  // A control at 30, 40 in the window gets the origin -30, -40, so its own pixel 0, 0 shows the
  // pattern's pixel 30, 40.
  LPoint corner{r.left, r.top};
  PlatformMapWindowPoints(0, on->hwnd, &corner, 1);
  // The pattern lines up with the window's own background.
  PlatformSetBrushOrg(dc, -corner.x, -corner.y, nullptr);
  // The brush stays owned here; the receiver must not delete it.
  return static_cast<int64_t>(cachedBrush);
}

void LBackground::Paint(LWindowBase* on, PlatformDc dc, const LRect& rect) {
  LRect client;
  if (on && on->hwnd) PlatformGetClientRect(on->hwnd, &client);
  switch (kind) {
    case kSolid: {
      PlatformGdiObject solid = PlatformCreateSolidBrush(colour1);
      PlatformFillRect(dc, rect, solid);
      PlatformDeleteObject(solid);
      break;
    }
    case kBrush:
      if (brush && brush->gdiBrush) PlatformFillRect(dc, rect, brush->gdiBrush);
      break;
    case kImage: {
      LBitmapFacts facts;
      if (!image || !PlatformGetBitmapFacts(image, &facts)) break;
      PlatformDc source = PlatformCreateCompatibleDc(dc);
      PlatformGdiObject old = PlatformSelectObject(source, image);
      PlatformStretchBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), source, 0, 0, facts.width,
                         facts.height, SRCCOPY);
      PlatformSelectObject(source, old);
      PlatformDeleteDc(source);
      break;
    }
    case kGradientAcross:
      if (client.Width() > 0) Gradient(dc, client, colour1, colour2, GRADIENT_FILL_RECT_H);
      break;
    case kGradientDown:
      if (client.Height() > 0) Gradient(dc, client, colour1, colour2, GRADIENT_FILL_RECT_V);
      break;
    case kParent: {
      // The parent is asked as if this window were one of its static controls. If it has an
      // LBackground attached, ControlColour answers and shifts the brush origin on dc, so the fill
      // continues the parent's pattern.
      PlatformWindow parent = on && on->hwnd ? PlatformGetAncestor(on->hwnd, GA_PARENT) : 0;
      auto b = static_cast<PlatformGdiObject>(
          parent ? PlatformSendMessage(parent, WM_CTLCOLORSTATIC, dc, static_cast<int64_t>(on->hwnd)) : 0);
      if (b) PlatformFillRect(dc, rect, b);
      break;
    }
    default:
      break;
  }
}

void LBackground::Draw(LDrawContext&) {}
