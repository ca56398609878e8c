// Integer parameter controls: a labelled slider-and-value control bound to
// a caller's 32-bit (or, for "Frame Count", 64-bit) integer or to a number
// parameter, inside a validated range. LParamControl is the least of the
// effect parameter editors' control family these need: the label, applying
// the shown value and refreshing it from where it lives.
#pragma once

#include <cstdint>
#include <string>

class LEffectParam;

class LParamControl {
 public:
  explicit LParamControl(const char16_t* label) : label(label ? label : u"") {}
  virtual ~LParamControl() = default;
  // Writes the shown value to where it lives.
  virtual void ApplyValue() = 0;
  // Reads it back and updates the control.
  virtual void RefreshValue() = 0;
  // Redraws the slider and the value field from the current value.
  virtual void UpdateControl() { ++updates; }

  std::u16string label;
  int32_t updates = 0;
};

class LIntegerParamControl : public LParamControl {
 public:
  // Bound to the caller's variable; the range is taken only when valid.
  LIntegerParamControl(int32_t* bound, const char16_t* label, int64_t minimum, int64_t maximum, int64_t initial);
  // Bound to a number parameter: the range from its value, minimum and
  // maximum, each truncated.
  LIntegerParamControl(LEffectParam* record, const char16_t* label);
  // The "Frame Count" control: 0 to 10, initially 1.
  explicit LIntegerParamControl(int64_t* frames);

  // A range is accepted when minimum < maximum, minimum <= initial <=
  // maximum, both ends fit in 32 bits and the span is at most 2^31 - 1.
  static bool RangeIsValid(int64_t minimum, int64_t maximum, int64_t initial);
  bool SetRange(int64_t minimum, int64_t maximum, int64_t initial);

  void ApplyValue() override;
  void RefreshValue() override;

  int32_t current = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t initial = 0;
  LEffectParam* record = nullptr;
  int32_t* bound = nullptr;
  int64_t* bound64 = nullptr;

 private:
  int32_t Clamped(int64_t v) const;
};
