/*
 * Sizes and paints a framed text box that gives up 2 pixels on its right and bottom to a shadow.
 * FitSize and Paint use the same insets, one character across and a quarter line down, plus those
 * 2 pixels, so a rectangle of the reported size leaves the text exactly the room it was measured
 * at. Change the insets in both or the text is cut or wraps differently. Measuring never alters
 * the element's own rect.
 */
#include "ui/element/HintBoxElement.h"

#include <cstring>

#include "ui/element/ElementCreation.h"

LHintBoxElement::LHintBoxElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LLabelElement(parentPanel, elementId, r) {
  background = 0xFFFFFF;
  enabledColour = 0x000000;
  visible = false;
}

LHintBoxElement* CreateHintBoxElement(LPanel* panel) { return AddChildElement<LHintBoxElement>(panel, -1); }

void LHintBoxElement::FitSize(float* width, float* height) {
  const float insetX = static_cast<float>(CharsToPixelsX(1.0f)), insetY = static_cast<float>(LinesToPixelsY(0.25f));
  // Only the width and height of this rectangle count, since the text is measured from 0,0.
  // Without a parent the element's own rect sets the limit.
  LFloatRect room = parent ? parent->rect : rect;
  room.right -= insetX * 2 + 2;
  room.bottom -= insetY * 2 + 2;
  LTextMeasurer measurer(font);
  float w = 0, h = 0;
  measurer.MeasureString(text, LFloatRect{0, 0, room.right - room.left, room.bottom - room.top}, format, &w, &h);
  *width = w + insetX * 2 + 2;
  *height = h + insetY * 2 + 2;
}

void LHintBoxElement::Paint(LDrawContext& context) {
  if (IsEmptyRect(rect)) return;
  const float r = rect.right - 2, b = rect.bottom - 2;
  // The shadow has the size of the box, moved by 2 pixels. It must be drawn first so that the box
  // covers all but its right and bottom strips.
  context.FillRectangleWith(rect.left + 2, rect.top + 2, r - rect.left, b - rect.top, LSolidBrush(0x000000, 0x5C));
  context.FillRectangle(background, rect.left, rect.top, r - rect.left, b - rect.top);
  context.FrameRectangleBlack(rect.left, rect.top, r - rect.left, b - rect.top);
  if (!text[0]) return;
  context.SetFontSpec(font);
  const float insetX = static_cast<float>(CharsToPixelsX(1.0f)), insetY = static_cast<float>(LinesToPixelsY(0.25f));
  context.DrawString(text, LFloatRect{rect.left + insetX, rect.top + insetY, r - insetX, b - insetY}, format,
                     LSolidBrush(enabled ? enabledColour : disabledColour));
}

int32_t LHintBoxElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqSetCaption:
      CopyShortText(text, reinterpret_cast<const char16_t*>(request.value));
      InvalidateSelf();
      return 1;
    case 0x10000101: {
      if (!request.value) return 6;
      if (request.size != 16) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      auto* box = reinterpret_cast<LFloatRect*>(request.value);
      float w = 0, h = 0;
      FitSize(&w, &h);
      // The caller's left and top stay as they came; only the far corner moves.
      box->right = box->left + w;
      box->bottom = box->top + h;
      return 1;
    }
    default:
      return LLabelElement::HandleRequest(request);
  }
}
