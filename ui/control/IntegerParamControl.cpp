/*
 * Moves a whole number between a control and the place it is stored, holding bound variables to a
 * checked range. The constructors start current at initial without reading a bound variable, so it
 * takes RefreshValue to bring that variable's value in. When a record is set, ApplyValue and
 * RefreshValue use it and ignore the bound pointers.
 */
#include "ui/control/IntegerParamControl.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectParam.h"

namespace {

int64_t Truncated(double v) {
  if (!std::isfinite(v)) return 0;
  // Converting a double outside the int64_t range is undefined, so the cut-off sits just under
  // 2^63, about 9.223e18.
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

}  // namespace

bool LIntegerParamControl::RangeIsValid(int64_t minimum, int64_t maximum, int64_t initial) {
  // -2000000000 to 2000000000 fits at both ends but is refused, as its span of 4000000000 exceeds
  // 2147483647.
  return minimum >= INT32_MIN && maximum <= INT32_MAX && maximum - minimum <= INT32_MAX && minimum < maximum &&
         minimum <= initial && initial <= maximum;
}

bool LIntegerParamControl::SetRange(int64_t low, int64_t high, int64_t start) {
  if (!RangeIsValid(low, high, start)) {
    // A refused range collapses to 0, after which Clamped returns 0 for any input.
    minimum = maximum = initial = 0;
    return false;
  }
  minimum = static_cast<int32_t>(low);
  maximum = static_cast<int32_t>(high);
  initial = static_cast<int32_t>(start);
  return true;
}

LIntegerParamControl::LIntegerParamControl(int32_t* bound, const char16_t* label, int64_t low, int64_t high,
                                           int64_t start)
    : LParamControl(label), bound(bound) {
  SetRange(low, high, start);
  current = initial;
}

LIntegerParamControl::LIntegerParamControl(LEffectParam* record, const char16_t* label)
    : LParamControl(label), record(record) {
  if (record) SetRange(Truncated(record->minimum), Truncated(record->maximum), Truncated(record->value));
  current = initial;
}

LIntegerParamControl::LIntegerParamControl(int64_t* frames) : LParamControl(u"Frame Count"), bound64(frames) {
  SetRange(0, 10, 1);
  current = initial;
}

int32_t LIntegerParamControl::Clamped(int64_t v) const {
  if (v < minimum) return minimum;
  if (v > maximum) return maximum;
  return static_cast<int32_t>(v);
}

void LIntegerParamControl::ApplyValue() {
  if (record) {
    // A record takes current as it stands, without the clamp to the range.
    record->value = current;
    return;
  }
  current = Clamped(current);
  if (bound) *bound = current;
  if (bound64) *bound64 = current;
}

void LIntegerParamControl::RefreshValue() {
  if (record)
    current = static_cast<int32_t>(std::clamp<int64_t>(Truncated(record->value), INT32_MIN, INT32_MAX));
  else if (bound)
    current = Clamped(*bound);
  else if (bound64)
    current = Clamped(*bound64);
  else
    return;
  UpdateControl();
}
