/*
 * Draws a push button with a caption, a picture or both, and turns mouse and keyboard input into
 * notifications to its parent. Events change the hover and press state and invalidate the element;
 * Paint then picks colours and picture from that state. Requests set colours, pictures, scale and
 * the checked flag from outside. The functions at the end create buttons and add them to a panel.
 */
#include "ui/element/ButtonElement.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"
#include "ui/element/ElementHost.h"

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
float RoundHalfAway(float v) { return std::round(v); }

// An icon of the program's pictures (RCDATA) decoded into the buffer.
bool LoadButtonIcon(int32_t resourceId, LImageBuffer* target) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(RT_RCDATA, resourceId, &data, &size)) return false;
  // Decoded into a temporary, so the target keeps its former picture when the resource is missing
  // or unreadable.
  LImageBuffer decoded;
  if (LoadImageFromMemory(decoded, data, size, kMemoryImagePng) <= 0 || !decoded.IsValid())
    return false;
  target->MoveFrom(decoded);
  return true;
}

}  // namespace

// ImageRect divides by the picture's width and height, so it relies on both being at least 1 here.
bool IsUsableImage(const LImageBuffer& image) {
  return image.store && image.format != -1 && image.width >= 1 && image.height >= 1;
}

LButtonElement::LButtonElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {
  format.horizontal = 1;
  format.vertical = 1;
  format.wrap = 1;
  showsFocusFrame = true;
}

// Never null, but the normal picture it falls back to may be unusable; callers have to test it
// with IsUsableImage or through an empty ImageRect.
LImageBuffer* LButtonElement::CurrentImage() {
  if (hovered && hasHoverImage && IsUsableImage(hoverImage)) return &hoverImage;
  return &image;
}

bool LButtonElement::SetImages(const LImageBuffer& normal, const LImageBuffer* hover) {
  bool copied = image.CopyFrom(normal);
  hasHoverImage = hover != nullptr;
  // The copy stands left of the && so that the hover picture is copied even if the normal one
  // failed. Without a hover picture only the flag is cleared, which is enough to keep the old one
  // from being shown.
  if (hover) copied = hoverImage.CopyFrom(*hover) && copied;
  InvalidateSelf();
  return copied;
}

LFloatRect LButtonElement::ImageRect() {
  LImageBuffer* shown = CurrentImage();
  if (!IsUsableImage(*shown)) return {};
  const float w = static_cast<float>(shown->width), h = static_cast<float>(shown->height);
  const float boxW = Width() * imageScale, boxH = Height() * imageScale;
  // Fits the width first and falls back to the height, keeping the proportions. A 32 x 32 picture
  // at scale 0.5 in a 100 x 40 button has a box of 50 x 20: the height of 50 is too much, so it
  // becomes 20 x 20, placed 40 from the left and 10 from the top.
  float fitW = boxW, fitH = boxW * h / w;
  if (fitH > boxH) {
    fitH = boxH;
    fitW = fitH * w / h;
  }
  const float left = rect.left + (Width() - fitW) * 0.5f, top = rect.top + (Height() - fitH) * 0.5f;
  return {left, top, left + fitW, top + fitH};
}

void LButtonElement::PaintBackground(LDrawContext& context) {
  // The first state that applies wins: disabled, then checked or pressed, then hovered.
  uint32_t colour = backgroundNormal;
  if (!enabled) {
    colour = disabledBackground;
  } else if (checked || pressed) {
    colour = backgroundPressed;
  } else if (hovered) {
    colour = backgroundHover;
  }
  context.FillRectangle(colour, rect.left, rect.top, Width(), Height());
}

void LButtonElement::PaintText(LDrawContext& context) {
  if (!caption[0]) return;
  context.SetFontSpec(font);
  LFloatRect area = rect;
  if (contentAlignment == 0) area.left += static_cast<float>(CharsToPixelsX(1.0f));
  if (contentAlignment == 2) area.right -= static_cast<float>(CharsToPixelsX(1.0f));
  context.DrawString(caption, area, format, LSolidBrush(CurrentTextColour()));
}

void LButtonElement::PaintImage(LDrawContext& context) {
  LImageBuffer* shown = CurrentImage();
  LFloatRect at = ImageRect();
  if (IsEmptyRect(at)) return;
  const float w = at.right - at.left, h = at.bottom - at.top;
  const float unit = static_cast<float>(CharsToPixelsX(1.0f));
  // Only the left edge is moved; the size was taken above, so at.right is not used from here on.
  if (contentAlignment == 0) at.left = rect.left + unit;
  if (contentAlignment == 2) at.left = rect.right - unit - w;
  context.DrawImageBuffer(*shown, at.left, at.top, w, h, enabled ? 1.0f : 0.5f, 4);
}

void LButtonElement::PaintImageAndText(LDrawContext& context) {
  LImageBuffer* shown = CurrentImage();
  const LFloatRect imageRect = ImageRect();
  const float iw = IsEmptyRect(imageRect) ? 0 : imageRect.right - imageRect.left;
  const float ih = IsEmptyRect(imageRect) ? 0 : imageRect.bottom - imageRect.top;
  float tw = 0;
  LTextFormat textFormat;
  textFormat.horizontal = 0;
  textFormat.vertical = 1;
  textFormat.wrap = 0;
  textFormat.trimming = 3;
  textFormat.clip = true;
  if (caption[0]) {
    context.SetFontSpec(font);
    float th = 0;
    // Measured in a very large box so that the button's own size does not limit the width found.
    context.MeasureStringTypographic(caption, {0, 0, 32767, 32767}, textFormat, &tw, &th);
  }
  // The space above the picture also serves as the space between picture and text.
  const float gap = ih > 0 ? (Height() - ih) * 0.5f : 0;
  const float content = tw > 0 ? iw + gap + tw : iw;
  const float unit = static_cast<float>(CharsToPixelsX(1.0f));
  float x = rect.left + unit;
  // With rect.left 0, width 120, a picture 20 wide, gap 5 and text 50 wide, the content is 75 and
  // x is 22.5. Content wider than the button starts at its left edge instead of before it.
  if (contentAlignment == 1) x = rect.left + std::max((Width() - content) * 0.5f, 0.0f);
  if (contentAlignment == 2) x = rect.right - (unit + content);
  if (iw > 0) {
    // Only the picture is rounded to whole pixels; x stays as it is, so in the example above the
    // picture is drawn at 23 and the text at 47.5.
    context.DrawImageBuffer(*shown, RoundHalfAway(x), RoundHalfAway(rect.top + gap), iw, ih, enabled ? 1.0f : 0.5f,
                            4);
    x += iw + gap;
  }
  if (caption[0]) context.DrawString(caption, {x, rect.top, rect.right, rect.bottom}, textFormat,
                                     LSolidBrush(CurrentTextColour()));
}

void LButtonElement::PaintBorder(LDrawContext& context) {
  // One less in each direction keeps the line on the right and bottom inside the element.
  context.DrawRectangleWith(rect.left, rect.top, Width() - 1, Height() - 1,
                            LSolidBrush(enabled ? border : disabledBorder), 1.0f);
}

void LButtonElement::PaintFocusCue(LDrawContext& context) {
  if (!hasFocus || !showsFocusFrame || !ParentShowsFocusCues()) return;
  LGpGraphics* graphics = context.graphics.get();
  if (!graphics) return;
  graphics->SetSmoothingMode(3);
  graphics->SetTextRenderingHint(1);
  // A quarter of a character inwards: if half a character is 4 pixels, e is 2 and the frame runs
  // from left + 2 to right - 3.
  const float e = static_cast<float>(CharsToPixelsX(0.5f)) * 0.5f;
  LPenStyle style;
  style.dashStyle = 2;
  style.miterLimit = 10.0f;
  const float left = rect.left + e, top = rect.top + e;
  const float right = rect.right - e - 1, bottom = rect.bottom - e - 1;
  context.DrawRectangleWith(left, top, right - left, bottom - top, LSolidBrush(0xFFFFFF), 1.0f, &style);
  // Both modes are set to 4 for whatever is painted next on the same graphics; the values found on
  // entry are not kept.
  graphics->SetSmoothingMode(4);
  graphics->SetTextRenderingHint(4);
}

void LButtonElement::Paint(LDrawContext& context) {
  if (IsEmptyRect(rect)) return;
  PaintBackground(context);
  const bool withImage = IsUsableImage(*CurrentImage());
  // The border belongs to the form without a picture only. The focus cue follows in all three
  // cases, so that it lies on top.
  if (!withImage) {
    PaintText(context);
    PaintBorder(context);
  } else if (!caption[0]) {
    PaintImage(context);
  } else {
    PaintImageAndText(context);
  }
  PaintFocusCue(context);
}

int32_t LButtonElement::HandleRequest(LElementRequest& request) {
  // The value is the address of a 32-bit colour; a null address means white.
  auto colour = [&]() { return request.value ? *reinterpret_cast<const uint32_t*>(request.value) : kElementWhite; };
  switch (request.code) {
    case 0x16000101:
    case 0x16000102:
      backgroundNormal = colour();
      InvalidateSelf();
      return 1;
    case 0x16000401:
      backgroundHover = colour();
      InvalidateSelf();
      return 1;
    case 0x16000403:
      backgroundPressed = (request.code & kRequestKindMask) == 0x14000000 ? colour() : kElementWhite;
      InvalidateSelf();
      return 1;
    case 0x180008B1:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = checked ? 1 : 0;
      return 1;
    case 0x1A0008B1: {
      // Only the low byte counts, so 0x100 means unchecked. An unchanged flag causes no repaint.
      const bool flag = (request.value & 0xFF) != 0;
      if (flag != checked) {
        checked = flag;
        InvalidateSelf();
      }
      return 1;
    }
    case 0x220008B1: {
      double value = 0;
      // The value carries the bits of a double, so they are copied; a cast would convert the
      // integer to a number instead.
      std::memcpy(&value, &request.value, sizeof value);
      imageScale = static_cast<float>(value);
      InvalidateSelf();
      return 1;
    }
    case kReqWantsEnter:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = 1;
      return 1;
    case 0x0E000401:
    case 0x0E000402: {
      LImageBuffer& target = request.code == 0x0E000401 ? image : hoverImage;
      // The flag is set only after a successful load, so a failed one leaves the hover state as it
      // was.
      if (LoadButtonIcon(static_cast<int32_t>(request.value), &target) && request.code == 0x0E000402)
        hasHoverImage = true;
      InvalidateSelf();
      return 1;
    }
    case 0x120008B1:
    case 0x120008B2: {
      auto* source = static_cast<LImageBuffer*>(ReadRequestBlock(request, sizeof(LImageBuffer), true));
      // A refused block is still answered with 1, and the pictures stay unchanged.
      if (!source) return 1;
      if (request.code == 0x120008B1) {
        image.MoveFrom(*source);
      } else {
        hoverImage.MoveFrom(*source);
        hasHoverImage = true;
      }
      InvalidateSelf();
      return 1;
    }
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LButtonElement::HandleEvent(LElementEvent& event) {
  const uint32_t code = event.code;
  if (code == kEvLeftUp && HasCapture(handle)) ReleaseCapture();
  if (code == kEvPointerEnter && !caption[0] && parent)
    parent->ShowChildTooltipNow(id, 0, static_cast<int32_t>(Height() * 0.5f));
  if (code == kEvKeyDown) {
    const auto key = static_cast<uint32_t>(event.value);
    // Enter (13) and space (32) act on key down, without going through the pressed state.
    if (!enabled || (key != 13 && key != 32)) return 0;
    NotifyParent();
    return 1;
  }
  if (code == kEvPointerMove && pressed) {
    // Dragging farther than one character out cancels the press for good.
    int32_t x = 0, y = 0;
    ReadEventPoint(event, &x, &y);
    const float h = static_cast<float>(CharsToPixelsX(1.0f));
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // The point is relative to the element. With 8 pixels to a character, a button 100 wide keeps
    // the press from x = -8 to 108. After a cancel, coming back does not restore it, so the
    // release does not notify.
    if (fx < -h || fx > Width() + h || fy < -h || fy > Height() + h) {
      pressed = false;
      InvalidateSelf();
      return 1;
    }
  }
  switch (code) {
    case kEvLeftDown:
      pressed = true;
      break;
    case kEvLeftUp:
      if (pressed) {
        // Focus moves first, so the button has been given it by the time the parent handles the
        // click.
        SetFocus(handle, true);
        NotifyParent();
        pressed = false;
      }
      break;
    case kEvLeftDouble:
      // pressed is not set here, so the release after the double click does not notify once more.
      NotifyParent();
      break;
    case kEvPointerLeave:
      pressed = false;
      break;
    default:
      break;
  }
  // With the capture, moves and the release outside the button still arrive; the release gives it
  // back at the top of this method.
  if (code == kEvLeftDown || code == kEvLeftDouble) SetCapture(handle);
  if (code == kEvLeftDown || code == kEvLeftUp || code == kEvLeftDouble || code == kEvPointerEnter ||
      code == kEvPointerLeave) {
    InvalidateSelf();
    return 1;
  }
  return 0;
}

// Returns null when the allocation fails. The caption is set before the panel gets the button.
LButtonElement* CreateButtonElement(LPanel* panel, int32_t id, const LFloatRect& rect, const char16_t* caption) {
  auto* button = CheckedNew<LButtonElement>(panel, id, rect);
  if (!button) return nullptr;
  CopyShortText(button->caption, caption);
  return static_cast<LButtonElement*>(panel->AddChild(button));
}

LButtonElement* MakeAcceptButton(LPanel* panel) {
  // The rectangle is empty, so Paint draws nothing until a layout gives the button a place.
  LButtonElement* button = CreateButtonElement(panel, 1, LFloatRect{}, u"OK");
  if (!button) return nullptr;
  button->backgroundNormal = 0xCB7043;
  button->backgroundHover = 0xEE8A56;
  button->backgroundPressed = 0xC26334;
  button->border = 0x202020;
  button->textColour = 0xFFFFFF;
  return button;
}

// The buttons get ids 1 and 2; if OK cannot be made, Cancel is still added.
void AddOkCancelButtons(LElementHost* host) {
  MakeAcceptButton(host);
  CreateButtonElement(host, 2, LFloatRect{}, u"Cancel");
}
