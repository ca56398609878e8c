/*
 * Reads the input elements of a form panel and turns them into entries of a string map, one
 * binding per element. Each binding asks the panel for its child by controlId, passing a request
 * code and the address of a buffer for the answer. Validate shows a bubble at the field and
 * returns false on the first rule that fails. Store checks nothing again: a missing element mostly
 * yields empty text or zero, so Validate has to come first where that matters. The helpers in the
 * unnamed namespace carry the null and missing-child handling for all bindings.
 */
#include "ui/control/FormFieldBindings.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "base/text/Strings.h"
#include "ui/element/Panel.h"

namespace {

// The receiving buffer must fit the code: an LStringW for kReqText and the two credit codes, 260
// UTF-16 units for the short text and path codes, one byte for kReqChecked, a double for the
// double codes and 32 bits for the rest.
constexpr uint32_t kReqText = 0x24000401;
constexpr uint32_t kReqShortText = 0x08000402;
constexpr uint32_t kReqIntValue = 0x0C000402;
constexpr uint32_t kReqIntMinimum = 0x0C000406;
constexpr uint32_t kReqIntMaximum = 0x0C000405;
constexpr uint32_t kReqDoubleValue = 0x28000401;
constexpr uint32_t kReqDoubleMinimum = 0x28000403;
constexpr uint32_t kReqDoubleMaximum = 0x28000402;
constexpr uint32_t kReqTextLength = 0x0C000BD1;
constexpr uint32_t kReqChecked = 0x18000402;
constexpr uint32_t kReqColour = 0x14000401;
constexpr uint32_t kReqFilePath = 0x08000B09;
constexpr uint32_t kReqSelectedOption = 0x0C0009DD;
constexpr uint32_t kReqCreditTitle = 0x24000001;
constexpr uint32_t kReqCreditName = 0x24000002;
constexpr uint32_t kReqMediaPath = 0x08000001;

// Each byte becomes one UTF-16 unit, so this suits ASCII messages and keys. The step through
// unsigned char stops sign extension: 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string Widen(const char* text) {
  std::u16string out;
  for (const char* c = text; *c; ++c) out += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return out;
}

// A null form counts as having no child, which lets the readers below run without a panel.
bool HasChild(LPanel* form, int32_t id) { return form && form->FindChild(id); }

// The element's long text; false when the form has no such child.
bool ReadText(LPanel* form, int32_t id, std::u16string* out) {
  // Cleared before the lookup because the Store methods ignore the result and still need empty
  // text for a missing child.
  out->clear();
  if (!HasChild(form, id)) return false;
  LStringW text;
  form->RequestChild(id, kReqText, reinterpret_cast<uint64_t>(&text), sizeof text);
  if (text.data) out->assign(text.data, text.length);
  return true;
}

// Returns at most 259 characters. The zeroed buffer gives empty text for a missing child, and the
// last unit is forced to zero so that an answer filling the buffer still ends.
std::u16string ReadShortText(LPanel* form, int32_t id, uint32_t code = kReqShortText) {
  char16_t buffer[260] = {};
  if (HasChild(form, id)) form->RequestChild(id, code, reinterpret_cast<uint64_t>(buffer), sizeof buffer);
  buffer[259] = 0;
  return buffer;
}

// An answer counts only when the request returns 1. Otherwise the untouched fallback is returned,
// not value, which the request may have partly written. T sets the size passed on, so it has to
// match the code.
template <typename T>
T ReadValue(LPanel* form, int32_t id, uint32_t code, T fallback) {
  T value = fallback;
  if (!HasChild(form, id) || form->RequestChild(id, code, reinterpret_cast<uint64_t>(&value), sizeof value) != 1)
    return fallback;
  return value;
}

void Show(LPanel* form, int32_t id, const std::u16string& text) {
  if (form) form->ShowChildBubble(id, text.c_str());
}

}  // namespace

// A null key leaves name empty. The loop stops at index 258 and name starts zeroed, so the
// terminator is always there.
LFormFieldBinding::LFormFieldBinding(int32_t controlId, const char16_t* key) : controlId(controlId) {
  for (int i = 0; key && key[i] && i < 259; ++i) name[i] = key[i];
}

LTextFieldBinding::LTextFieldBinding(int32_t controlId, const char16_t* name, int32_t maxLength, bool optional)
    : LFormFieldBinding(controlId, name), maxLength(maxLength), optional(optional) {}

// An optional field skips only the emptiness test; its length is still checked. Text made of
// blanks passes as input, since nothing is trimmed.
bool LTextFieldBinding::Validate(LPanel* form) {
  if (!optional) {
    std::u16string text;
    if (!ReadText(form, controlId, &text) || text.empty()) {
      Show(form, controlId, u"Please enter a valid input");
      return false;
    }
  }
  // Zero or a negative maxLength means no limit. With a limit of 10, a length of 10 passes and 12
  // is refused with both numbers in the message.
  if (maxLength > 0) {
    const int32_t length = ReadValue<int32_t>(form, controlId, kReqTextLength, 0);
    if (length > maxLength) {
      char message[128];
      std::snprintf(message, sizeof message, "Your number of characters should not be more than %d. Current: %d chars",
                    maxLength, length);
      Show(form, controlId, Widen(message));
      return false;
    }
  }
  return true;
}

void LTextFieldBinding::Store(LPanel* form, LStringMap* map) {
  std::u16string text;
  ReadText(form, controlId, &text);
  map->SetString(name, text.c_str());
}

bool LMultilineFieldBinding::Validate(LPanel* form) {
  if (optional) return true;
  std::u16string text;
  if (ReadText(form, controlId, &text) && !text.empty()) return true;
  Show(form, controlId, u"Please enter a valid input");
  return false;
}

void LMultilineFieldBinding::Store(LPanel* form, LStringMap* map) {
  std::u16string text;
  ReadText(form, controlId, &text);
  map->SetString(name, text.c_str());
}

// Emptiness is judged by the text, because the numeric answer cannot tell a blank field from a
// typed 0.
bool LIntegerFieldBinding::Validate(LPanel* form) {
  if (ReadShortText(form, controlId).empty()) {
    Show(form, controlId, u"Input cannot be empty");
    return false;
  }
  char message[64];
  const int32_t value = ReadValue<int32_t>(form, controlId, kReqIntValue, 0);
  // The limits come from the element itself and are inclusive. Without an answer the fallback is
  // the type's extreme, which no value can pass, so that side is unlimited.
  const int32_t minimum = ReadValue(form, controlId, kReqIntMinimum, std::numeric_limits<int32_t>::min());
  if (value < minimum) {
    std::snprintf(message, sizeof message, "Minimum input: %d", minimum);
    Show(form, controlId, Widen(message));
    return false;
  }
  const int32_t maximum = ReadValue(form, controlId, kReqIntMaximum, std::numeric_limits<int32_t>::max());
  if (value > maximum) {
    std::snprintf(message, sizeof message, "Maximum input: %d", maximum);
    Show(form, controlId, Widen(message));
    return false;
  }
  return true;
}

void LIntegerFieldBinding::Store(LPanel* form, LStringMap* map) {
  map->SetInt(name, ReadValue<int32_t>(form, controlId, kReqIntValue, 0));
}

bool LDecimalFieldBinding::Validate(LPanel* form) {
  if (ReadShortText(form, controlId).empty()) {
    Show(form, controlId, u"Input cannot be empty");
    return false;
  }
  // Large enough for the widest limit: the lowest double printed with %.1lf takes a sign, 309
  // digits and two more characters, 327 with the words before it.
  char message[400];
  const double value = ReadValue<double>(form, controlId, kReqDoubleValue, 0.0);
  // The lowest double is -max(); min() would be the smallest positive normal value.
  const double minimum = ReadValue(form, controlId, kReqDoubleMinimum, -std::numeric_limits<double>::max());
  if (value < minimum) {
    std::snprintf(message, sizeof message, "Minimum input: %.1lf", minimum);
    Show(form, controlId, Widen(message));
    return false;
  }
  const double maximum = ReadValue(form, controlId, kReqDoubleMaximum, std::numeric_limits<double>::max());
  if (value > maximum) {
    std::snprintf(message, sizeof message, "Maximum input: %.1lf", maximum);
    Show(form, controlId, Widen(message));
    return false;
  }
  return true;
}

void LDecimalFieldBinding::Store(LPanel* form, LStringMap* map) {
  map->SetDouble(name, ReadValue<double>(form, controlId, kReqDoubleValue, 0.0));
}

// The state is read as a single byte, and any nonzero value is stored as "1".
void LBooleanFieldBinding::Store(LPanel* form, LStringMap* map) {
  map->SetString(name, ReadValue<uint8_t>(form, controlId, kReqChecked, 0) ? u"1" : u"0");
}

void LFontFieldBinding::Store(LPanel* form, LStringMap* map) {
  map->SetString(name, ReadShortText(form, controlId).c_str());
}

void LFileFieldBinding::Store(LPanel* form, LStringMap* map) {
  map->SetString(name, ReadShortText(form, controlId, kReqFilePath).c_str());
}

void LColourFieldBinding::Store(LPanel* form, LStringMap* map) {
  const uint32_t colour = ReadValue<uint32_t>(form, controlId, kReqColour, 0);  // COLORREF
  char text[8];
  // A COLORREF holds red in its low byte, so the bytes are printed from the lowest up: 0x00C8FF
  // becomes "ffc800". The masks keep each part to two digits, and six digits with the terminator
  // fit in text.
  std::snprintf(text, sizeof text, "%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  map->SetString(name, Widen(text).c_str());
}

// -1 stands for both no answer and no selection, so no option may use it as its value.
bool LOptionFieldBinding::Validate(LPanel* form) {
  if (ReadValue<int32_t>(form, controlId, kReqSelectedOption, -1) != -1) return true;
  Show(form, controlId, u"Please select an option");
  return false;
}

void LOptionFieldBinding::Store(LPanel* form, LStringMap* map) {
  const int32_t chosen = ReadValue<int32_t>(form, controlId, kReqSelectedOption, -1);
  // The first option with the chosen value wins. Without a match the map is left as it was, with
  // no empty entry.
  for (const LFormOption& option : options)
    if (option.value == chosen) {
      map->SetString(name, option.text.c_str());
      return;
    }
}

// The keys are built from entry, not from name: entry 2 writes "CreditTitle 2", "CreditName 2" and
// "MediaFilePath 2". The first two are written only when the child exists, the path in either
// case.
void LCreditFieldBinding::Store(LPanel* form, LStringMap* map) {
  char key[64];
  std::u16string text;
  if (HasChild(form, controlId)) {
    LStringW title, person;
    form->RequestChild(controlId, kReqCreditTitle, reinterpret_cast<uint64_t>(&title), sizeof title);
    form->RequestChild(controlId, kReqCreditName, reinterpret_cast<uint64_t>(&person), sizeof person);
    std::snprintf(key, sizeof key, "CreditTitle %d", entry);
    // The temporary string lives until the end of the full expression, so its pointer stays valid
    // during the call.
    map->SetString(Widen(key).c_str(), title.data ? std::u16string(title.data, title.length).c_str() : u"");
    std::snprintf(key, sizeof key, "CreditName %d", entry);
    map->SetString(Widen(key).c_str(), person.data ? std::u16string(person.data, person.length).c_str() : u"");
  }
  std::snprintf(key, sizeof key, "MediaFilePath %d", entry);
  map->SetString(Widen(key).c_str(), ReadShortText(form, controlId, kReqMediaPath).c_str());
}

// Parsing stops at the first character that is not a digit, so "12px" gives 12, while a lone "-"
// gives the fallback.
int32_t ParseFieldLimit(const char16_t* text, int32_t fallback) {
  if (!text) return fallback;
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  if (*text < u'0' || *text > u'9') return fallback;
  int64_t value = 0;
  // The cap is one above INT32_MAX so that "-2147483648" comes out exact. A further digit
  // multiplies it to about 21 billion, far inside 64 bits, before it is capped again.
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;  // saturated: stays put
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

// The array size counts the terminator, so ten units are written.
char16_t* FormatCustomCaption(char16_t* buffer) {
  const char16_t text[] = u"Custom...";
  for (size_t i = 0; i < sizeof text / sizeof text[0]; ++i) buffer[i] = text[i];
  return buffer;
}
