// Field bindings of the template forms: each names a key and the id of the
// input element in the form panel, checks that the element holds a usable
// value (showing the message at the field when not) and stores the value
// into the form's parameter map under its key. And the option and credit
// bindings of the element forms, and the "Custom..." caption.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/formats/ParamMap.h"

class LPanel;

class LFormFieldBinding {
 public:
  // The key is cut at 259 characters.
  LFormFieldBinding(int32_t controlId, const char16_t* name);
  virtual ~LFormFieldBinding() = default;
  virtual bool Validate(LPanel* form) { return (void)form, true; }
  virtual void Store(LPanel* form, LStringMap* map) { (void)form, (void)map; }

  LFormFieldBinding* next = nullptr;
  char16_t name[260] = {};
  int32_t controlId;
};

class LTextFieldBinding : public LFormFieldBinding {
 public:
  LTextFieldBinding(int32_t controlId, const char16_t* name, int32_t maxLength, bool optional);
  bool Validate(LPanel* form) override;
  void Store(LPanel* form, LStringMap* map) override;
  int32_t maxLength;  // 0: no limit
  bool optional;
};

class LMultilineFieldBinding : public LFormFieldBinding {
 public:
  LMultilineFieldBinding(int32_t controlId, const char16_t* name, bool optional)
      : LFormFieldBinding(controlId, name), optional(optional) {}
  bool Validate(LPanel* form) override;
  void Store(LPanel* form, LStringMap* map) override;
  bool optional;
};

class LIntegerFieldBinding : public LFormFieldBinding {
 public:
  using LFormFieldBinding::LFormFieldBinding;
  bool Validate(LPanel* form) override;
  void Store(LPanel* form, LStringMap* map) override;
};

class LDecimalFieldBinding : public LFormFieldBinding {
 public:
  using LFormFieldBinding::LFormFieldBinding;
  bool Validate(LPanel* form) override;
  void Store(LPanel* form, LStringMap* map) override;
  double upper = 1.7976931348623157e308;
  double lower = -1.7976931348623157e308;
};

class LBooleanFieldBinding : public LFormFieldBinding {
 public:
  using LFormFieldBinding::LFormFieldBinding;
  void Store(LPanel* form, LStringMap* map) override;
};

// The face name of a font drop-down.
class LFontFieldBinding : public LFormFieldBinding {
 public:
  using LFormFieldBinding::LFormFieldBinding;
  void Store(LPanel* form, LStringMap* map) override;
};

// The path chosen in a file chooser panel.
class LFileFieldBinding : public LFormFieldBinding {
 public:
  using LFormFieldBinding::LFormFieldBinding;
  void Store(LPanel* form, LStringMap* map) override;
};

// Six lower-case hex digits red, green, blue.
class LColourFieldBinding : public LFormFieldBinding {
 public:
  using LFormFieldBinding::LFormFieldBinding;
  void Store(LPanel* form, LStringMap* map) override;
};

struct LFormOption {
  int32_t value = 0;
  bool flag = false;
  std::u16string text;
};

class LOptionFieldBinding : public LFormFieldBinding {
 public:
  using LFormFieldBinding::LFormFieldBinding;
  bool Validate(LPanel* form) override;
  void Store(LPanel* form, LStringMap* map) override;
  std::vector<LFormOption> options;
};

class LCreditFieldBinding : public LFormFieldBinding {
 public:
  LCreditFieldBinding(int32_t controlId, const char16_t* name, int32_t entry)
      : LFormFieldBinding(controlId, name), entry(entry) {}
  void Store(LPanel* form, LStringMap* map) override;
  int32_t entry;
};

// A length or limit of a template field ("maxlength", "min", "max"):
// optional blanks, a sign and decimal digits, held within the 32-bit range
// (a longer number saturates instead of wrapping); the fallback when the
// text has no digits.
int32_t ParseFieldLimit(const char16_t* text, int32_t fallback);

// "Custom..." into a buffer of 260.
char16_t* FormatCustomCaption(char16_t* buffer);
