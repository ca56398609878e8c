/*
 * Paints a colour swatch and lets a click change its colour through a picker function shared by
 * all swatches. The picker must be registered first with SetTransitionColourPick. A confirmed new
 * colour goes through SetColours, which redraws once the window exists.
 */
#include "effectsui/TransitionColourSwatch.h"

#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

LTransitionColourPick colourPick = nullptr;
constexpr uint32_t kDisabledFill = 0x4B4B4B;

}  // namespace

void SetTransitionColourPick(LTransitionColourPick pick) { colourPick = pick; }
bool HasTransitionColourPick() { return colourPick != nullptr; }

void LCurtainColorSwatch::SetColours(uint32_t fillColour, uint32_t frameColour) {
  fill = fillColour;
  frame = frameColour;
  if (hwnd) Redraw();
}

void LCurtainColorSwatch::Draw(LDrawContext& context) {
  const bool enabled = PlatformIsWindowEnabled(hwnd);
  context.FillRectInt(enabled ? fill : kDisabledFill, 0, 0, width, height);
  // Each pass draws the four edges one pixel further in; a swatch too small for the second frame
  // gets only the first.
  for (int32_t inset = 0; inset < 2; ++inset) {
    const int32_t w = width - 2 * inset, h = height - 2 * inset;
    if (w <= 0 || h <= 0) break;
    context.FillRectInt(frame, inset, inset, w, 1);
    context.FillRectInt(frame, inset, inset + h - 1, w, 1);
    context.FillRectInt(frame, inset, inset, 1, h);
    context.FillRectInt(frame, inset + w - 1, inset, 1, h);
  }
  // At 6 pixels or less, subtracting 7 would give the focus rectangle a negative size.
  if (PlatformGetFocus() == hwnd && width > 6 && height > 6)
    context.DrawRectangleColour(0xFFFFFF, 3.f, 3.f, float(width - 7), float(height - 7), 1.f);
}

void LCurtainColorSwatch::OnLButtonUp(int32_t x, int32_t y) {
  // The button may be released outside the swatch, which picks nothing.
  if (x < 0 || y < 0 || x >= width || y >= height || !colourPick) return;
  uint32_t colour = fill;
  if (!colourPick(owner ? owner->hwnd : 0, &colour) || colour == fill) return;
  picked = true;
  // The frame takes the new colour too, so the swatch becomes one plain square.
  SetColours(colour, colour);
}
