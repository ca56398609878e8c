/*
 * Draws an element with one caption and answers its requests. HandleRequest deals with the tooltip
 * and passes the rest to HandleTextRequest, which reads or changes caption, colours, font, format
 * and flags and leaves unknown codes to LElement. Paint draws from that state, so a new caption or
 * enabled flag asks for a repaint. A click is followed through pressed and ends in a parent
 * notification.
 */
#include "ui/element/TextElement.h"

#include <cstring>

#include "ui/element/Panel.h"
#include "ui/element/TextRequests.h"

// The target must have room for 260 characters: up to 259 are copied and a terminator follows. A
// null text gives an empty string.
void CopyShortText(char16_t* target, const char16_t* text) {
  size_t n = 0;
  if (text) {
    while (n < 259 && text[n]) ++n;
    std::memcpy(target, text, n * sizeof(char16_t));
  }
  target[n] = 0;
}

LTextElement::LTextElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LElement(parentPanel, elementId, r) {
  background = 0x303030;
  border = 0x202020;
  format.horizontal = 0;
  format.vertical = 1;
  format.wrap = 0;
  format.trimming = 3;
  format.hotkeyPrefix = 0;
  format.clip = true;
  floatProperty = r.bottom - r.top;
  CopyShortText(font.faceName, u"Segoe UI");
  font.size = 1.0f;
  font.sizeUnit = 0;
  font.scale = 1.0f;
}

bool LTextElement::ParentShowsFocusCues() const { return parent && parent->showFocusCues; }

// Replaces the constructor's size of 1.0 by the height of one line in pixels; a result of 0 or
// less keeps the old size and unit, so no empty font arises.
void LTextElement::Init() {
  const int32_t line = LinesToPixelsY(1.0f);
  if (line <= 0) return;
  font.size = static_cast<float>(line);
  font.sizeUnit = kFontUnitPixel;
}

void LTextElement::Paint(LDrawContext& context) {
  if (!caption[0] || IsEmptyRect(rect)) return;
  context.SetFontSpec(font);
  context.DrawString(caption, rect, format, LSolidBrush(CurrentTextColour()));
}

int32_t LTextElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqGetTooltip:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), tooltip);
      return 1;
    case kReqSetTooltip:
      CopyShortText(tooltip, reinterpret_cast<const char16_t*>(request.value));
      return 1;
    case kReqHasTooltip:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = tooltip[0] ? 1 : 0;
      return 1;
    default:
      return HandleTextRequest(request);
  }
}

int32_t LTextElement::HandleTextRequest(LElementRequest& request) {
  // A null target is tolerated and still answers 1; a flag takes one byte.
  auto writeFlag = [&](bool flag) {
    if (request.value) *reinterpret_cast<uint8_t*>(request.value) = flag ? 1 : 0;
    return 1;
  };
  switch (request.code) {
    case kReqFocusLost:
    case kReqFocusGained:
      hasFocus = request.code == kReqFocusGained;
      if (showsFocusFrame && ParentShowsFocusCues()) InvalidateSelf();
      return 1;
    case kReqGetDescription:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), caption);
      return 1;
    case kReqSetCaption: {
      char16_t text[260] = {};
      if ((request.code & kRequestKindMask) == 0x08000000 && request.value) {
        CopyShortText(text, reinterpret_cast<const char16_t*>(request.value));
      } else {
        // A null caption lands here: the text becomes empty and the status is marked, yet the
        // request returns 1.
        request.status = kRequestStatusWrongKind;
      }
      // Whole buffers are compared, which works because text starts zeroed and is copied in full,
      // leaving no remains of a longer caption behind the terminator.
      if (std::memcmp(text, caption, sizeof caption) != 0) {
        std::memcpy(caption, text, sizeof caption);
        InvalidateSelf();
      }
      return 1;
    }
    case 0x0E000403:
      format.horizontal = static_cast<int32_t>(request.value);
      return 1;
    case 0x0E000404:
      format.vertical = static_cast<int32_t>(request.value);
      return 1;
    case 0x0E00040A:
      format.wrap = static_cast<int32_t>(request.value);
      return 1;
    case 0x0E00040B:
      format.trimming = static_cast<int32_t>(request.value);
      return 1;
    case kReqGetFont:
    case kReqSetFont:
      return AnswerFontRequest(request, font);
    case 0x16000103:
      labelColour = request.value ? *reinterpret_cast<const uint32_t*>(request.value) : kElementWhite;
      return 1;
    case 0x16000402:
      if ((request.code & kRequestKindMask) == 0x14000000 && request.value) {
        textColour = *reinterpret_cast<const uint32_t*>(request.value);
      } else {
        // A null value selects white without marking the status.
        textColour = kElementWhite;
        if (request.value) request.status = kRequestStatusWrongKind;
      }
      return 1;
    case kReqCanTakeFocus:
      return writeFlag(enabled && visible);
    case kReqWantsEnter:
    case kReqWantsTab:
    case kReqWantsArrows:
      return writeFlag(false);
    case kReqGetEnabled:
      return writeFlag(enabled);
    case kReqIsTabStop:
      return writeFlag(true);
    case kReqShowsFocusFrame:
      return writeFlag(showsFocusFrame);
    case kReqSetEnabled:
      if (TakeRequestFlag(request, &enabled)) InvalidateSelf();
      return 1;
    case 0x1E000401:
      if (request.value) floatProperty = *reinterpret_cast<const float*>(request.value);
      return 1;
    default:
      return LElement::HandleRequest(request);
  }
}

// A release counts as a click only after a press that no leave has cancelled. Handled events
// return 1 and others 0, without asking LElement.
int32_t LTextElement::HandleEvent(LElementEvent& event) {
  switch (event.code) {
    case kEvLeftDown:
      pressed = true;
      return 1;
    case kEvLeftUp:
      if (pressed) {
        SetFocus(handle, true);
        pressed = false;
        // Comes after pressed is cleared, so no member is touched once the parent's handler has
        // run.
        NotifyParent();
      }
      return 1;
    case kEvPointerLeave:
      pressed = false;
      return 1;
    case kEvLeftDouble:
      NotifyParent();
      return 1;
    default:
      return 0;
  }
}
