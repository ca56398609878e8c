/*
 * Builds spin boxes in three layers: a clickable panel with text attributes, a frame that adds two
 * arrows and a text field, and a number on top. A request enters at the most derived class and
 * falls through to the base when not answered there. Arrow clicks and edits reach
 * LNumberSpin::OnNotify, which updates value, shows it in the field after a step, and then
 * notifies the parent. The children are addressed by fixed ids and remembered as handles.
 */
#include "ui/element/SpinFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text/Strings.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/NumericText.h"
#include "ui/element/TextRequests.h"

namespace {

uint32_t ColourOrWhite(const LElementRequest& request) {
  return request.value ? *reinterpret_cast<const uint32_t*>(request.value) : kElementWhite;
}

double ReadDouble(const LElementRequest& request) {
  double value = 0;
  if (request.value) std::memcpy(&value, reinterpret_cast<const void*>(request.value), sizeof value);
  return value;
}

// Decimal text to double; an empty or unreadable text gives 0.
double ParseDecimal(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) {
    // One character outside ASCII makes the whole text count as 0.
    if (c > 127) return 0;
    narrow.push_back(static_cast<char>(c));
  }
  if (narrow.empty()) return 0;
  char* end = nullptr;
  const double value = std::strtod(narrow.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12ab" gives 12; when it could use
  // nothing, end is still at the start and the result is 0.
  return end == narrow.c_str() ? 0 : value;
}

}  // namespace

LTextPanel::LTextPanel(LPanel* parentPanel, int32_t panelId, const LFloatRect& r) : LPanel(parentPanel, panelId, r) {
  background = 0x303030;
  border = 0x202020;
  format.vertical = 1;
  format.trimming = 3;
  format.clip = true;
  textHeight = r.bottom - r.top;
  CopyShortText(font.faceName, u"Segoe UI");
  font.size = 1.0f;
  font.sizeUnit = 0;
  font.scale = 1.0f;
}

// A result of -1 is the sign that the text panel has no answer; only then does LPanel see the
// request.
int32_t LTextPanel::HandleRequest(LElementRequest& request) {
  const int32_t result = HandleTextPanelRequest(request);
  return result == -1 ? LPanel::HandleRequest(request) : result;
}

int32_t LTextPanel::HandleTextPanelRequest(LElementRequest& request) {
  auto writeFlag = [&](bool flag) {
    if (request.value) *reinterpret_cast<uint8_t*>(request.value) = flag ? 1 : 0;
    return 1;
  };
  switch (request.code) {
    case kReqFocusLost:
    case kReqFocusGained:
      focused = request.code == kReqFocusGained;
      if (focusCueAllowed && parent && parent->showFocusCues) InvalidateSelf();
      return 1;
    case kReqGetDescription:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), text);
      return 1;
    case kReqSetCaption:
      if (ReplaceShortText(text, reinterpret_cast<const char16_t*>(request.value))) InvalidateSelf();
      return 1;
    case 0x0E000403:
    case 0x0E000404:
    case 0x0E00040A:
    case 0x0E00040B:
      *TextFormatField(format, request.code) = static_cast<int32_t>(request.value);
      return 1;
    case kReqGetFont:
    case kReqSetFont:
      return AnswerFontRequest(request, font);
    case 0x16000103:
      glyphColour = ColourOrWhite(request);
      return 1;
    case 0x16000402:
      textColour = ColourOrWhite(request);
      return 1;
    case kReqCanTakeFocus:
      return writeFlag(enabled && visible);
    case kReqGetEnabled:
      return writeFlag(enabled);
    case kReqIsTabStop:
      return writeFlag(true);
    case kReqShowsFocusFrame:
      return writeFlag(focusCueAllowed);
    case kReqWantsEnter:
    case kReqWantsTab:
    case kReqWantsArrows:
      return writeFlag(false);
    case kReqSetEnabled:
      if (TakeRequestFlag(request, &enabled)) InvalidateSelf();
      return 1;
    case 0x1E000401:
      if (request.value) textHeight = *reinterpret_cast<const float*>(request.value);
      return 1;
    default:
      return -1;
  }
}

// A click is a press followed by a release with no leave in between; a release alone does not
// notify. LPanel gets the event afterwards in either case.
int32_t LTextPanel::HandleEvent(LElementEvent& event) {
  switch (event.code) {
    case kEvLeftDown:
      pressed = true;
      break;
    case kEvLeftUp:
      if (pressed) {
        SetFocus(handle, true);
        NotifyParent();
        pressed = false;
      }
      break;
    case kEvPointerLeave:
      pressed = false;
      break;
    case kEvLeftDouble:
      NotifyParent();
      break;
    default:
      break;
  }
  return LPanel::HandleEvent(event);
}

LSpinFrame::LSpinFrame(LPanel* parentPanel, int32_t frameId, const LFloatRect& r) : LTextPanel(parentPanel, frameId, r) {
  if (auto* up = AddChildElement<LSpinArrowElement>(this, kSpinUpId)) {
    up->direction = 0;
    upHandle = up->handle;
  }
  if (auto* down = AddChildElement<LSpinArrowElement>(this, kSpinDownId)) {
    down->direction = 1;
    downHandle = down->handle;
  }
  if (auto* field = AddChildElement<LNumericTextElement>(this, kSpinTextId)) textHandle = field->handle;
  LayoutChildren();
}

// In a frame of 100 by 20, half is 10 and the arrows are 14 wide: the text gets {0, 0, 86, 20}, up
// {86, 0, 100, 10} and down {86, 10, 100, 20}.
void LSpinFrame::LayoutChildren() {
  const float height = Height(), half = height / 2;
  const float arrow = 1.4f * half, textWidth = Width() - arrow;
  MoveChild(kSpinTextId, {0, 0, textWidth, height});
  MoveChild(kSpinUpId, {textWidth, 0, textWidth + arrow, half});
  MoveChild(kSpinDownId, {textWidth, half, textWidth + arrow, half + half});
}

void LSpinFrame::Paint(LDrawContext& context) {
  LPanel::Paint(context);
  const uint32_t colour = enabled ? border : disabledBorder;
  context.DrawRectangleWith(rect.left, rect.top, Width() - 1, Height() - 1, LSolidBrush(colour), 1.0f);
  LElement* up = ResolveElement(upHandle);
  // Both dividing lines are placed from the up arrow's rectangle, so without that arrow they are
  // left out.
  if (IsNullOrRoot(up)) return;
  const float x = rect.left + up->rect.left, y = rect.top + up->rect.bottom;
  context.DrawLineColour(colour, x, rect.top, x, rect.bottom - 1, 1.0f);
  context.DrawLineColour(colour, x, y, rect.left + up->rect.right - 1, y, 1.0f);
}

int32_t LSpinFrame::HandleRequest(LElementRequest& request) {
  if (request.code == 0x0A000402) return RequestChild(kSpinTextId, request.code, request.value, request.size);
  // The panel takes the flag first, then each child gets a fresh request, so a status written by
  // one child does not reach the next one or the caller.
  if (request.code == kReqSetEnabled) {
    HandleTextPanelRequest(request);
    for (LElement* child = firstChild; child; child = child->nextSibling) {
      LElementRequest copy{request.code, request.value, request.size, 2};
      child->HandleRequest(copy);
    }
    return 1;
  }
  return LTextPanel::HandleRequest(request);
}

// The field gets the address of a local copy, valid for the length of this call; value itself
// cannot be changed through it.
void LNumberSpin::ShowValue() {
  double shown = value;
  RequestChild(kSpinTextId, 0x2A000401, reinterpret_cast<uint64_t>(&shown), sizeof shown);
}

// Stepping down from about 0.1 would reach 0, and the minimum turns that into 0.002; the next step
// up then gives 0.102.
void LNumberSpin::SetFractionRange() {
  minimum = 0.002;
  maximum = 1.0;
  value = 1.0;
  step = 0.1;
  ShowValue();
}

int32_t LNumberSpin::HandleRequest(LElementRequest& request) {
  auto writeDouble = [&](double v) {
    if (request.value) std::memcpy(reinterpret_cast<void*>(request.value), &v, sizeof v);
    return 1;
  };
  switch (request.code) {
    // The number is stored as given, without a look at the limits; those are applied in OnNotify
    // when an arrow is used.
    case 0x2A000401:
      value = ReadDouble(request);
      ShowValue();
      return 1;
    case 0x2A000402:
      maximum = ReadDouble(request);
      return 1;
    case 0x2A000403:
      minimum = ReadDouble(request);
      return 1;
    case 0x2A000404:
      step = ReadDouble(request);
      return 1;
    case 0x28000401:
      return writeDouble(value);
    case 0x28000402:
      return writeDouble(maximum);
    case 0x28000403:
      return writeDouble(minimum);
    case kReqGetDescription:
    case kReqSetCaption:
      return RequestChild(kSpinTextId, request.code, request.value, request.size);
    default:
      return LSpinFrame::HandleRequest(request);
  }
}

void LNumberSpin::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)code, (void)sender;
  if (enabled) {
    if (childId == kSpinUpId) {
      // With value 9.5, step 1 and maximum 10 the result is 10, not 10.5.
      value = std::min(value + step, maximum);
      ShowValue();
    } else if (childId == kSpinDownId) {
      value = std::max(value - step, minimum);
      ShowValue();
    } else if (childId == kSpinTextId) {
      // The typed text is parsed but not written back, so the field keeps what was typed; null
      // data counts as empty and gives 0.
      LStringW typed;
      RequestChild(kSpinTextId, 0x24000401, reinterpret_cast<uint64_t>(&typed), sizeof typed);
      value = ParseDecimal(typed.data ? std::u16string(typed.data, typed.length) : std::u16string());
    }
  }
  // Comes last, so a parent that asks for the value gets the new one.
  NotifyParent();
}
