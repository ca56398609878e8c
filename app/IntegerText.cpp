/*
 * Collects the digits in 64 bits and applies sign and limits at the end; null gives 0.
 */
#include "app/IntegerText.h"

int32_t ParseIntegerText(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || (*text >= 9 && *text <= 13)) ++text;
  bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // Stopping at 2147483648 prevents overflow however many digits follow, and still is the exact
    // size of INT32_MIN.
    if (value > 2147483648LL) value = 2147483648LL;  // past either limit
  }
  if (negative) return value >= 2147483648LL ? INT32_MIN : static_cast<int32_t>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}
