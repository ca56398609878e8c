/*
 * Keeps the hover and press state of an image button and paints it from that state. Mouse messages
 * set the flags and ask for a redraw; Draw picks the face colour, lets the virtual DrawImage place
 * the picture and lays tint and frame over it. Hit tests and picture placement both go through
 * Area, so they agree on the rectangle.
 */
#include "ui/control/ImageButton.h"

#include "platform/WindowInput.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"

namespace {
constexpr uint32_t kHighlight = 0xD77800;  // the system highlight colour
}

void LImageButton::Attach(LWindow* ownerWindow, int32_t itemId) {
  LBufferedControl::Attach(ownerWindow, itemId);
  controlId = itemId;
}

const LRect& LImageButton::Area() {
  // Recomputed on each call, so a resize needs no extra step.
  if (!customArea) area = {0, 0, width, height};
  return area;
}

bool LImageButton::Inside(int32_t x, int32_t y) {
  const LRect& a = Area();
  return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
}

void LImageButton::OnMouseMove(int32_t x, int32_t y) {
  hot = Inside(x, y);
  Redraw();
  tipShown = hot && !tipText.empty();
}

void LImageButton::OnMouseLeave() {
  tipShown = false;
  hot = false;
  Redraw();
}

void LImageButton::OnLButtonDown(int32_t x, int32_t y) {
  if (!Inside(x, y)) return;
  if (hwnd) PlatformSetCapture(hwnd);
  hot = true;
  pressed = true;
  Redraw();
}

void LImageButton::OnLButtonUp(int32_t x, int32_t y) {
  if (hwnd) PlatformReleaseCapture();
  if (pressed && Inside(x, y)) {
    // The button is used again after this call, so the listener must not destroy it.
    if (listener) listener->OnImageButtonClick(controlId);
    tipShown = false;
  }
  hot = false;
  pressed = false;
  Redraw();
}

void LToggleImageButton::OnLButtonUp(int32_t x, int32_t y) {
  // Flipped before the base call, which clears pressed and tells the listener, so the listener
  // already sees the new state.
  if (pressed && Inside(x, y)) toggled = !toggled;
  LImageButton::OnLButtonUp(x, y);
}

void LImageButton::DrawBitmapIn(LDrawContext& context, const LBitmap& bitmap) {
  LBitmapFacts facts;
  if (!bitmap.bitmap() || !PlatformGetBitmapFacts(bitmap.bitmap(), &facts)) return;
  const LRect& a = Area();
  if (stretchImage || (facts.width == a.Width() && facts.height == a.Height())) {
    context.DrawBitmap(bitmap.bitmap(), float(a.left), float(a.top), float(a.Width()), float(a.Height()), 1.0f, 1);
    return;
  }
  // Centred at its own size; a larger picture is clipped at negative offsets.
  const int32_t x = a.left + a.Width() / 2 - facts.width / 2, y = a.top + a.Height() / 2 - facts.height / 2;
  // With an area 20 wide and a picture 30 wide, x is left + 10 - 15, five pixels before the area.
  context.DrawBitmap(bitmap.bitmap(), float(x), float(y), float(facts.width), float(facts.height), 1.0f, 1);
}

void LImageButton::DrawImage(LDrawContext& context) { DrawBitmapIn(context, image); }

void LToggleImageButton::DrawImage(LDrawContext& context) { DrawBitmapIn(context, toggled ? toggledImage : image); }

void LImageButton::Draw(LDrawContext& context) {
  const LRect& a = Area();
  // Dragging off while holding drops hot and brings back the normal face; returning shows the
  // pressed colour again.
  const uint32_t face = hot && pressed ? pressedColour : hot ? hotColour : faceColour;
  context.FillRectInt(face, 0, 0, width, height);
  DrawImage(context);
  if (hoverHighlight && hot) {
    LSolidBrush tint(pressed ? 0x000000 : kHighlight, 100);
    context.FillRectangleWith(float(a.left), float(a.top), float(a.Width()), float(a.Height()), tint);
  }
  if (drawFrame) {
    context.FillRectInt(frameColour, a.left, a.top, a.Width(), 1);
    context.FillRectInt(frameColour, a.left, a.bottom - 1, a.Width(), 1);
    context.FillRectInt(frameColour, a.left, a.top, 1, a.Height());
    context.FillRectInt(frameColour, a.right - 1, a.top, 1, a.Height());
  }
}
