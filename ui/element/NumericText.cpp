/*
 * Turns set requests, keystrokes and pastes into field text that passes the decimal number test.
 * Requests bring a value as text, as an integer or through a pointer to a double, and all three
 * meet in SetNumberText, which tests before it stores. Typing and pasting go the other way round:
 * the base edit changes the text first, and RestoreText puts a saved copy back if the result is
 * neither empty nor a number. The arrow button only draws its triangle and keeps its direction.
 */
#include "ui/element/NumericText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text/Strings.h"

std::u16string FormatTwoDecimals(double value) {
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "%.2f", value);
  std::u16string wide;
  for (const char* p = narrow; *p; ++p) wide.push_back(static_cast<char16_t>(*p));
  return wide;
}

// The tip and the base lie equally far from the centre on opposite sides, so the sign of tip alone
// flips the triangle. With a width of 16, w is 4: pointing up, the tip sits at cy - 2 and the base
// runs from cx - 4 to cx + 4 at cy + 2.
void LSpinArrowElement::Paint(LDrawContext& context) {
  if (IsEmptyRect(rect)) return;
  PaintBackground(context);
  const float w = Width() * 0.25f;
  const float cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  const float tip = direction == 0 ? -w / 2 : w / 2;
  context.FillTriangle(LSolidBrush(CurrentTextColour()), cx, cy + tip, cx + w, cy - tip, cx - w, cy - tip);
}

int32_t LSpinArrowElement::HandleRequest(LElementRequest& request) {
  if (request.code == 0x0E000164) {
    direction = static_cast<int32_t>(request.value);
    return 1;
  }
  return LButtonElement::HandleRequest(request);
}

void LNumericTextElement::SetNumberText(const std::u16string& value) {
  if (!value.empty() && IsDecimalNumberText(value)) {
    text = value;
    ForgetMeasures();
  }
  firstVisible = anchor = selectionEnd = 0;
  SetCaret(Length(), false, false);
  InvalidateSelf();
}

void LNumericTextElement::RestoreText(const std::u16string& saved) {
  text = saved;
  ForgetMeasures();
  anchor = selectionEnd = 0;
  // The saved text may be shorter than the one it replaces, so the first visible position and then
  // the caret are clamped to its length.
  firstVisible = std::min(firstVisible, Length());
  SetCaret(std::min(caret, Length()), false, true);
  InvalidateSelf();
}

int32_t LNumericTextElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqSetCaption: {
      char16_t copy[260];
      CopyShortText(copy, reinterpret_cast<const char16_t*>(request.value));
      SetNumberText(copy);
      return 1;
    }
    case 0x0C000402: {
      size_t i = !text.empty() && text[0] == u'-' ? 1 : 0;
      bool integral = !text.empty();
      for (size_t k = i; k < text.size(); ++k) integral = integral && text[k] >= u'0' && text[k] <= u'9';
      int64_t value = 0;
      if (integral) {
        // Stopping once the value passes INT32_MAX keeps the 64-bit product from overflowing on a
        // long run of digits. For 99999999999 the loop ends at 9999999999, which the clamp below
        // turns into 2147483647.
        for (size_t k = i; k < text.size() && value <= INT32_MAX; ++k) value = value * 10 + (text[k] - u'0');
        if (i) value = -value;
        value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
      }
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = static_cast<int32_t>(value);
      return integral ? 1 : 5;
    }
    case 0x0E000405: {
      const std::string narrow = std::to_string(static_cast<int32_t>(request.value));
      SetNumberText(std::u16string(narrow.begin(), narrow.end()));
      return 1;
    }
    case kReqFocusedQuery:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = 0;
      return 1;
    case 0x2A000401: {
      double value = 0;
      if (request.value) std::memcpy(&value, reinterpret_cast<const void*>(request.value), sizeof value);
      SetNumberText(FormatTwoDecimals(value));
      return 1;
    }
    default:
      return LEditElement::HandleRequest(request);
  }
}

int32_t LNumericTextElement::HandleEvent(LElementEvent& event) {
  if (event.code != kEvChar || event.value == 13) return LEditElement::HandleEvent(event);
  const auto c = static_cast<uint32_t>(event.value);
  const bool accepted = (c >= u'0' && c <= u'9') || c == 8 || c == u'-' || c == u'.';
  if (!accepted) return 1;
  const std::u16string saved = text;
  const int32_t result = LEditElement::HandleEvent(event);
  // The whole text is tested, because a permitted character can still be in the wrong place, as
  // the second '-' in "-1-2". An empty text passes, so the field can be cleared.
  if (!text.empty() && !IsDecimalNumberText(text)) RestoreText(saved);
  return result;
}

void LNumericTextElement::Paste() {
  const std::u16string saved = text;
  LEditElement::Paste();
  if (!text.empty() && !IsDecimalNumberText(text)) RestoreText(saved);
}
