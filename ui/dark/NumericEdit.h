// A decimal number field: an edit (id n + 1) stepped by the up-down before
// it (id n) by a step of its own, with a fixed number of decimals and a
// range. The decimal point is always '.', the minus sign '-'.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;
struct LMessageArgs;
struct LMessageHandlerData;

class LNumberEditOwner {
 public:
  virtual ~LNumberEditOwner() = default;
  virtual void OnEnter() {}
  virtual void OnValueChanged() {}
};

// Embedded in its owner; it must outlive the edit or go with it.
struct LNumberEdit {
  LNumberEditOwner* owner = nullptr;
  uint8_t decimals = 3;
  double minimum = 0.002;
  double maximum = 3600.0;
  double step = 0.1;
  LWindowBase* window = nullptr;
  int32_t controlId = 0;
  PlatformWindow edit = 0;

  void Attach(LWindowBase* owningWindow, int32_t upDownId);
  // The text as a number clamped to the range; the minimum unattached.
  double GetValue() const;
  // The value formatted into the edit; no clamping.
  void SetValue(double value) const;
  // "%.Nf" with N decimals; a value within 2^-52 of zero is "0" or "0."
  // and N zeros (N up to 255), never "-0". The length written; text holds
  // at least 260 characters.
  int32_t FormatValue(double value, char16_t* text) const;
  bool IsValidText() const;
  bool IsValueInRange() const;
  // New value = text - delta x step, clamped; an empty text counts from
  // zero. Unchanged values leave the text as typed.
  void Step(int32_t delta);
};

// "-"? digits with at most one '.'; not empty. A lone '-' or '.' passes.
bool IsNumberFieldText(const char16_t* text);
// The C library's reading of the text's leading decimal number (0 when
// none), '.' as the point whatever the locale.
double LeadingNumber(const char16_t* text);

int64_t NumberEditDeltaHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t NumberEditChangeHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t NumberEditKeyHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t NumberEditProc(PlatformWindow edit, uint32_t message, uint64_t wparam, int64_t lparam);
