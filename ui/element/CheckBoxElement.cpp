/*
 * Lays out, paints and toggles a square box with a tick and a caption beside it. The two
 * rectangles are worked out lazily: Paint calls LayoutBox when either is empty, and a new caption
 * or rectangle clears both to force that. A press arms boxPressed, and the release after it goes
 * through OnRelease, which flips the state and tells the parent. Setting the state by request
 * repaints but does not notify.
 */
#include "ui/element/CheckBoxElement.h"

#include "ui/element/Panel.h"

LCheckBoxElement::LCheckBoxElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {
  format.wrap = 1;
}

void LCheckBoxElement::LayoutBox(float textHeight) {
  const float c = static_cast<float>(LinesToPixelsY(1.125f));
  boxRect = {rect.left, rect.top, rect.left + c, rect.top + c};
  // The text starts one and a half box sides in, cut to a whole pixel: a side of 18 gives 27.
  textRect = {rect.left + static_cast<float>(static_cast<int32_t>(1.5f * c)), rect.top, rect.right, rect.bottom};
  if (!caption[0]) return;
  const int32_t h = static_cast<int32_t>(textHeight), ci = static_cast<int32_t>(c);
  // The shorter of the two moves down to sit centred on the taller: a box of 18 beside text of 14
  // shifts the text by 2.
  if (textHeight < c) {
    const float shift = static_cast<float>((ci - h) / 2);
    textRect.top += shift, textRect.bottom += shift;
  } else {
    const float shift = static_cast<float>((h - ci) / 2);
    boxRect.top += shift, boxRect.bottom += shift;
  }
}

void LCheckBoxElement::Paint(LDrawContext& context) {
  context.SetFontSpec(font);
  if (IsEmptyRect(boxRect) || IsEmptyRect(textRect))
    LayoutBox(caption[0] ? static_cast<float>(context.MeasureTextHeight(caption, Width())) : 0);
  const uint32_t fill = !enabled ? disabledBackground : (hovered ? hotBoxColour : background);
  context.FillRectangle(fill, boxRect.left, boxRect.top, boxRect.right - boxRect.left, boxRect.bottom - boxRect.top);
  context.FrameRectangleWith(LSolidBrush(enabled ? border : disabledBorder), boxRect.left, boxRect.top,
                             boxRect.right - boxRect.left, boxRect.bottom - boxRect.top);
  PaintTick(context);
  if (caption[0]) context.DrawString(caption, textRect, format, LSolidBrush(CurrentTextColour()));
}

void LCheckBoxElement::PaintTick(LDrawContext& context) {
  if (!checked) return;
  const float d = boxRect.bottom - boxRect.top, x = boxRect.left, y = boxRect.top;
  const uint32_t colour = enabled ? glyphColour : disabledGlyphColour;
  // With a side of 20 the strokes run from (4, 10) to (8, 15) and on to (15, 5), counted from the
  // box's corner.
  context.DrawLineColour(colour, x + 0.2f * d, y + 0.5f * d, x + 0.4f * d, y + 0.75f * d, 2);
  context.DrawLineColour(colour, x + 0.4f * d, y + 0.75f * d, x + 0.75f * d, y + 0.25f * d, 2);
}

void LCheckBoxElement::OnRelease(bool toggles) {
  if (parent) parent->SetFocus(handle, true);
  if (toggles && enabled) {
    checked = !checked;
    InvalidateSelf();
  }
  // Comes after the flip, so a parent that asks for the state now reads the new one. A disabled
  // box notifies too, without changing.
  NotifyParent();
  boxPressed = false;
}

int32_t LCheckBoxElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqSetCaption:
    case kReqSetRect:
      boxRect = textRect = {};
      return LTextElement::HandleRequest(request);
    case 0x16000401:
      hotBoxColour = request.value ? *reinterpret_cast<const uint32_t*>(request.value) : 0xFFFFFF;
      return 1;
    case 0x18000402:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = checked ? 1 : 0;
      return 1;
    case 0x1A000402: {
      const bool now = request.value != 0;
      if (now != checked) {
        checked = now;
        // Before the first layout there is no box rectangle to repaint, so the whole element is
        // repainted.
        if (IsEmptyRect(boxRect)) InvalidateSelf();
        else InvalidateInParent(boxRect);
      }
      return 1;
    }
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LCheckBoxElement::HandleEvent(LElementEvent& event) {
  switch (event.code) {
    case kEvPointerEnter:
    case kEvPointerLeave:
      InvalidateSelf();
      return 1;
    case kEvLeftDown:
      boxPressed = true;
      return 1;
    case kEvLeftUp:
      if (boxPressed) OnRelease(true);
      return 1;
    default:
      return LTextElement::HandleEvent(event);
  }
}
