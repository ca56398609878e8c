/*
 * Paints two plain elements: a rectangle in the background colour, and a horizontal line at
 * mid-height whose colour a request can change.
 */
#include "ui/element/FillElements.h"

void LColorFillElement::Paint(LDrawContext& context) {
  LGpGraphics* graphics = context.graphics.get();
  if (graphics) {
    graphics->SetSmoothingMode(3);
    graphics->SetTextRenderingHint(1);
  }
  context.FillRectangle(background, rect.left, rect.top, Width(), Height());
  // Sets fixed values, not the ones found on entry.
  if (graphics) {
    graphics->SetSmoothingMode(4);
    graphics->SetTextRenderingHint(4);
  }
}

void LLineElement::Paint(LDrawContext& context) {
  const float y = (rect.top + rect.bottom) / 2;
  context.DrawLineColour(lineColour, rect.left + leftInset, y, rect.right - rightInset, y, 1.0f);
}

int32_t LLineElement::HandleRequest(LElementRequest& request) {
  if (request.code == 0x16000102) {
    // The value points to the colour, which is copied here; null brings back white.
    lineColour = request.value ? *reinterpret_cast<const uint32_t*>(request.value) : kElementWhite;
    InvalidateSelf();
    return 1;
  }
  return LElement::HandleRequest(request);
}
