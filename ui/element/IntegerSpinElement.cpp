/*
 * Keeps a 32-bit number in two places: the value field and the text child. Arrow notifications
 * step value and write it to the child, while notifications from the text child read the typed
 * number back into value. Requests for the current number ask the child, not the field, so they
 * see what is typed at that moment.
 */
#include "ui/element/IntegerSpinElement.h"

#include <algorithm>

#include "ui/element/TextElement.h"

// Only the bound in the direction of travel is applied. Adding 1 to INT32_MAX gives 2147483648 in
// 64 bits, which the maximum brings back into range before the cast.
int32_t StepClamped(int32_t value, int64_t delta, int32_t minimum, int32_t maximum) {
  const int64_t next = static_cast<int64_t>(value) + delta;
  if (delta >= 0) return static_cast<int32_t>(std::min<int64_t>(next, maximum));
  return static_cast<int32_t>(std::max<int64_t>(next, minimum));
}

void LIntegerSpinElement::ShowValue() {
  // The cast through uint32_t keeps the upper half of the 64-bit argument zero, so -1 travels as
  // 0xFFFFFFFF.
  RequestChild(kSpinTextId, 0x0E000405, static_cast<uint64_t>(static_cast<uint32_t>(value)), 0);
}

int32_t LIntegerSpinElement::RawValue() {
  int32_t raw = 0;
  if (RequestChild(kSpinTextId, 0x0C000402, reinterpret_cast<uint64_t>(&raw), 4) != 1) raw = 0;
  return raw;
}

int32_t LIntegerSpinElement::HandleRequest(LElementRequest& request) {
  auto write = [&](int32_t v) {
    if (request.value) *reinterpret_cast<int32_t*>(request.value) = v;
    return 1;
  };
  switch (request.code) {
    case 0x0E000405:
      value = static_cast<int32_t>(request.value);
      ShowValue();
      return 1;
    case 0x0E000406:
      maximum = static_cast<int32_t>(request.value);
      return 1;
    case 0x0E000407:
      minimum = static_cast<int32_t>(request.value);
      return 1;
    case 0x0E000408:
      step = static_cast<int32_t>(request.value);
      return 1;
    case 0x08000402:
    case 0x0A000401:
      return RequestChild(kSpinTextId, request.code, request.value, request.size);
    case 0x0C000402:
      // std::clamp requires its low bound not to exceed the high one, so a minimum above the
      // maximum is lowered to it: with 5 and 3 every answer is 3.
      return write(std::clamp(RawValue(), std::min(minimum, maximum), maximum));
    case 0x0C000405:
      return write(maximum);
    case 0x0C000406:
      return write(minimum);
    case 0x0C000464:
      return write(RawValue());
    default:
      return LSpinFrame::HandleRequest(request);
  }
}

void LIntegerSpinElement::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)code, (void)sender;
  if (enabled) {
    if (childId == kSpinUpId || childId == kSpinDownId) {
      // The step is widened before it is negated, because negating INT32_MIN in 32 bits would
      // overflow.
      const int64_t delta = childId == kSpinUpId ? static_cast<int64_t>(step) : -static_cast<int64_t>(step);
      value = StepClamped(value, delta, minimum, maximum);
      ShowValue();
      if (textHandle) SetFocus(textHandle, true);
    } else if (childId == kSpinTextId) {
      // Typed numbers are stored unclamped; the limits apply when the number is read by request or
      // stepped.
      value = RawValue();
    }
  }
  // The parent is told of every child notification, even while the spin is disabled and value is
  // left alone.
  NotifyParent();
}
