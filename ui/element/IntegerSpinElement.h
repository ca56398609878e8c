// The integer spin of element forms: a spin frame holding a 32-bit value
// with a step, a maximum and a minimum. The arrows step in 64 bits and
// clamp, so stepping at the 32-bit limits cannot overflow.
#pragma once

#include <cstdint>

#include "ui/element/SpinFrame.h"

class LIntegerSpinElement : public LSpinFrame {
 public:
  using LSpinFrame::LSpinFrame;
  int32_t HandleRequest(LElementRequest& request) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void ShowValue();
  // The text child's integer (0 when it holds none), not clamped.
  int32_t RawValue();

  int32_t value = 0;
  int32_t step = 1;
  int32_t maximum = INT32_MAX;
  int32_t minimum = INT32_MIN;
};

// value + delta clamped to [minimum, maximum], in 64 bits.
int32_t StepClamped(int32_t value, int64_t delta, int32_t minimum, int32_t maximum);
