/*
 * Draws static and clickable texts and answers the requests that change their text, font, colours
 * and layout. The plain label reads its text through the virtual Text(), which lets the string
 * label reuse its painting and measuring with a longer string. The link keeps its own text and
 * colours, and its painting records where the text landed so that pointer moves can be tested
 * against it. Most label setters compare before storing, so that repeating a request causes no
 * repaint.
 */
#include "ui/element/LabelElement.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/text/Strings.h"
#include "platform/WindowInput.h"
#include "ui/control/Control.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/TextRequests.h"

namespace {

constexpr uint32_t kHandCursor = 32649;
constexpr uint32_t kUnderline = 4;

// The request carries a pointer to the colour, not the colour itself, so black is passed as the
// address of a zero and only a missing pointer means white.
uint32_t ColourOrWhite(const LElementRequest& request) {
  return request.value ? *reinterpret_cast<const uint32_t*>(request.value) : kElementWhite;
}

// The cursor is stored on the owning control and also applied at once, so the change shows without
// waiting for another cursor request. Without an owner nothing happens.
void SetLinkCursor(LElement* element) {
  LControl* owner = FindCursorOwner(element);
  if (!owner) return;
  owner->cursor = kHandCursor;
  PlatformSetCursor(owner->cursor);
}

}  // namespace

int32_t MeasureTextWidthIn(const LFontSpec& font, const char16_t* text) {
  if (!text || !text[0]) return 0;
  LTextMeasurer measurer(font);
  float width = 0, height = 0;
  measurer.Measure(text, INT64_MAX, &width, &height);
  // Rounding up keeps a box of this width from being too narrow: a text 40.2 pixels wide reports
  // 41.
  return static_cast<int32_t>(std::ceil(width));
}

LLabelElement* CreateLabelElement(LPanel* panel, int32_t id, const LFloatRect& rect) {
  return AddChildElement<LLabelElement>(panel, id, rect);
}

// The sizes set here are only starting values; Init gives the font its face and its size in
// pixels.
LLabelElement::LLabelElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LElement(parentPanel, elementId, r) {
  format.wrap = 1;
  format.clip = true;
  font.size = 1.0f;
  font.scale = 1.0f;
}

void LLabelElement::Init() {
  CopyShortText(font.faceName, u"Segoe UI");
  // One dialog line of the host is turned into pixels here, so the size is fixed at this moment
  // and needs SetFontSizeUnits to change with it later.
  font.size = static_cast<float>(LinesToPixelsY(1.0f));
  font.sizeUnit = kFontUnitPixel;
  font.scale = 1.0f;
  font.style = 0;
}

void LLabelElement::SetFontSizeUnits(float units) {
  font.size = static_cast<float>(LinesToPixelsY(units));
  font.sizeUnit = kFontUnitPixel;
}

float LLabelElement::MeasureHeight(float width) {
  LTextMeasurer measurer(font);
  return static_cast<float>(measurer.MeasureTextHeight(Text(), width));
}

void LLabelElement::Paint(LDrawContext& context) {
  // Going through Text() instead of the text field is what makes this work for the string label
  // too.
  const char16_t* shown = Text();
  if (!shown[0] || IsEmptyRect(rect)) return;
  context.SetFontSpec(font);
  context.DrawString(shown, rect, format, LSolidBrush(enabled ? enabledColour : disabledColour));
}

int32_t LLabelElement::HandleRequest(LElementRequest& request) {
  auto writeFlag = [&](bool flag) {
    if (request.value) *reinterpret_cast<uint8_t*>(request.value) = flag ? 1 : 0;
    return 1;
  };
  switch (request.code) {
    case kReqGetDescription:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), Text());
      return 1;
    case kReqSetCaption:
      if (ReplaceShortText(text, reinterpret_cast<const char16_t*>(request.value))) InvalidateSelf();
      return 1;
    case 0x0C000404:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = MeasureTextWidthIn(font, Text());
      return 1;
    case 0x0E000403:
    case 0x0E000404:
    case 0x0E00040A:
    case 0x0E00040B: {
      // A refused request still returns 1, so a caller has to look at the status to learn that the
      // format was left unchanged.
      if (!RequestIsSet(request) || (request.code & kRequestKindMask) != 0x0C000000) {
        request.status = kRequestStatusWrongKind;
        return 1;
      }
      // The four codes share this path; TextFormatField picks the format member that the code
      // stands for, and an equal value skips the repaint.
      int32_t* field = TextFormatField(format, request.code);
      const auto value = static_cast<int32_t>(request.value);
      if (*field != value) {
        *field = value;
        InvalidateSelf();
      }
      return 1;
    }
    case kReqGetFont:
    case kReqSetFont:
      return AnswerFontRequest(request, font);
    case kReqSetRect: {
      // Invalidated on both sides of the move: first the area the label leaves, then the area it
      // takes. Dropping the first would leave the old text on the screen.
      InvalidateSelf();
      const int32_t result = LElement::HandleRequest(request);
      InvalidateSelf();
      return result;
    }
    case 0x16000402: {
      const uint32_t colour = ColourOrWhite(request);
      if (colour != enabledColour) {
        enabledColour = colour;
        InvalidateSelf();
      }
      return 1;
    }
    case kReqGetEnabled:
      return writeFlag(enabled);
    case kReqIsTabStop:
      return writeFlag(false);
    case kReqSetEnabled:
      if (TakeRequestFlag(request, &enabled)) InvalidateSelf();
      return 1;
    default:
      return LElement::HandleRequest(request);
  }
}

// Answers the requests that read or replace longText; the rest, such as font, colour and enabled
// state, falls through to the plain label.
int32_t LStringLabelElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqGetDescription:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), longText.c_str());
      return 1;
    case 0x24000401:
      if (request.value) reinterpret_cast<LStringW*>(request.value)->Assign(longText.c_str());
      return 1;
    case kReqSetLongText: {
      const auto* source = reinterpret_cast<const LStringW*>(request.value);
      // A missing string and one without data both count as empty text. The explicit length means
      // that the source need not end in a zero.
      std::u16string next = source && source->data ? std::u16string(source->data, source->length) : u"";
      if (next != longText) {
        longText.swap(next);
        InvalidateSelf();
      }
      return 1;
    }
    default:
      return LLabelElement::HandleRequest(request);
  }
}

LLinkElement::LLinkElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {}

// Measures with the underline when enabled, as Paint draws it, then limits the size to the element
// and places it by the alignment. A text 40 wide centred in an element 100 wide starts 30 pixels
// from its left edge. The result is in the parent's coordinates, like rect.
LFloatRect LLinkElement::MeasureTextBox() {
  LFontSpec shown = font;
  if (enabled) shown.style |= kUnderline;
  LTextMeasurer measurer(shown);
  float w = 0, h = 0;
  measurer.Measure(linkText, INT64_MAX, &w, &h);
  w = std::min(w, Width());
  h = std::min(h, Height());
  float left = rect.left, top = rect.top;
  if (format.horizontal == 1) left += (Width() - w) * 0.5f;
  if (format.horizontal == 2) left = rect.right - w;
  if (format.vertical == 1) top += (Height() - h) * 0.5f;
  if (format.vertical == 2) top = rect.bottom - h;
  return {left, top, left + w, top + h};
}

void LLinkElement::Paint(LDrawContext& context) {
  if (IsEmptyRect(rect)) return;
  // Hovering is tested against this box, so it follows the text as last painted. An empty text
  // clears it, which leaves nothing to hover over.
  hitBox = linkText[0] ? MeasureTextBox() : LFloatRect{};
  if (!linkText[0]) return;
  LFontSpec shown = font;
  if (enabled) {
    shown.style |= kUnderline;
  } else {
    shown.style &= ~kUnderline;
  }
  // Disabled wins over hovered, so a link disabled under the pointer does not keep its hover
  // colour.
  const uint32_t colour = !enabled ? linkDisabledColour : linkHovered ? hoverColour : normalColour;
  LTextFormat textFormat = format;
  if (singleLine) textFormat.wrap = 0;
  context.SetFontSpec(shown);
  context.DrawString(linkText, rect, textFormat, LSolidBrush(colour));
}

int32_t LLinkElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqResetCursor:
      SetLinkCursor(this);
      return 1;
    case kReqSetCaption:
      CopyShortText(linkText, reinterpret_cast<const char16_t*>(request.value));
      return 1;
    case kReqGetDescription:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), linkText);
      return 1;
    case 0x0C000404: {
      LFontSpec shown = font;
      // The underline is added here even for a disabled link, so the reported width does not
      // depend on the enabled state.
      shown.style |= kUnderline;
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = MeasureTextWidthIn(shown, linkText);
      return 1;
    }
    case 0x16000401:
      hoverColour = (request.code & kRequestKindMask) == 0x14000000 ? ColourOrWhite(request) : kElementWhite;
      return 1;
    case 0x16000402:
      normalColour = (request.code & kRequestKindMask) == 0x14000000 ? ColourOrWhite(request) : kElementWhite;
      return 1;
    case 0x1A000401:
      // Only the low byte carries the flag: 0x100 counts as false.
      singleLine = (request.value & 0xFF) != 0;
      return 1;
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LLinkElement::HandleEvent(LElementEvent& event) {
  switch (event.code) {
    case kEvPointerMove: {
      int32_t x = 0, y = 0;
      ReadEventPoint(event, &x, &y);
      // The point is in the element's own space; the hit box in the parent's.
      const float px = static_cast<float>(x) + rect.left, py = static_cast<float>(y) + rect.top;
      // The edges belong to the box, so an all-zero box would still match a point at 0,0; the last
      // test rules that out.
      const bool inside = px >= hitBox.left && px <= hitBox.right && py >= hitBox.top && py <= hitBox.bottom &&
                          !IsEmptyRect(hitBox);
      // Repaints only when the pointer crosses the edge of the text, not on each move inside it.
      if (inside != linkHovered) {
        linkHovered = inside;
        InvalidateSelf();
      }
      return 1;
    }
    // Entering the element does not yet mean hovering, as the pointer may be beside the text; the
    // next move decides.
    case kEvPointerEnter:
      InvalidateSelf();
      return 1;
    case kEvPointerLeave:
      // Leaving ends the press and the hover together, since no move outside the element would
      // come to clear them.
      pressed = false;
      linkHovered = false;
      InvalidateSelf();
      return 1;
    default:
      return LTextElement::HandleEvent(event);
  }
}
