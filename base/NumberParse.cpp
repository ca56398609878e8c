/*
 * Turns narrow or wide decimal text into a double. The digits are collected without leading zeros,
 * beside a power of ten; short numbers try a fast conversion first, the others go through
 * from_chars. Text after the number is ignored.
 */
#include "base/NumberParse.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>

#include "base/NumberText.h"

namespace {

// Digits past this many cannot change a correctly rounded double beyond
// what a sticky non-zero digit records.
constexpr int kMaxDigits = 780;

char LocaleDecimalPoint() {
  const char* point = std::localeconv()->decimal_point;
  return point && point[0] && !point[1] ? point[0] : '.';
}

template <typename Ch>
bool ParseDouble(const Ch* text, double* out) {
  if (!text) return false;
  const Ch* p = text;
  while (*p >= 1 && *p <= 32) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  // The value is digits x 10^exponent, digits without leading zeros.
  char digits[kMaxDigits + 32];
  int count = 0;
  int64_t exponent = 0;
  bool sticky = false;  // a non-zero digit was dropped
  bool anyDigit = false;
  auto take = [&](Ch c, bool fraction) {
    anyDigit = true;
    // Leading zeros are not stored, but after the point they still shift the exponent: "0.05"
    // becomes digit 5 with exponent -2.
    if (count == 0 && c == '0') {
      if (fraction) --exponent;
    } else if (count < kMaxDigits) {
      digits[count++] = static_cast<char>(c);
      if (fraction) --exponent;
    } else {
      sticky |= c != '0';
      if (!fraction) ++exponent;
    }
  };
  for (; *p >= '0' && *p <= '9'; ++p) take(*p, false);
  const Ch localePoint = static_cast<Ch>(LocaleDecimalPoint());
  // A point needs a digit on at least one side: "5." and ".5" parse, "." does not.
  if ((*p == '.' || *p == localePoint) && (anyDigit || (p[1] >= '0' && p[1] <= '9')))
    for (++p; *p >= '0' && *p <= '9'; ++p) take(*p, true);
  if (!anyDigit) return false;

  if (*p == 'e' || *p == 'E') {
    const Ch* e = p + 1;
    bool expNegative = false;
    if (*e == '+' || *e == '-') expNegative = *e++ == '-';
    int64_t value = 0;
    // The value stops growing once it reaches 1,000,000, so a long run of digits cannot overflow
    // it.
    for (; *e >= '0' && *e <= '9'; ++e)
      if (value < 1000000) value = value * 10 + (*e - '0');
    exponent += expNegative ? -value : value;
  }

  double result;
  // The number is below 10^(exponent + count), so these limits catch values far outside a double's
  // range before any conversion.
  if (count == 0 || exponent + count < -400) {
    result = 0.0;
  } else if (exponent + count > 400) {
    result = HUGE_VAL;
  } else {
    // Nineteen digits always fit in 64 bits; twenty may not.
    if (count <= 19 && !sticky) {
      uint64_t w = 0;
      for (int i = 0; i < count; ++i) w = w * 10 + static_cast<uint64_t>(digits[i] - '0');
      double fast;
      if (DecimalToDoubleFast(w, exponent, negative, &fast)) {
        *out = fast;
        return true;
      }
    }
    // Exact slow path over the digits in normal form.
    if (sticky) {
      // Stands for the dropped digits, so a value just above a halfway point still rounds up.
      digits[count++] = '1';
      --exponent;
    }
    int n = count;
    digits[n++] = 'e';
    auto [end, error] = std::to_chars(digits + n, digits + sizeof digits, exponent);
    result = 0.0;
    if (std::from_chars(digits, end, result).ec == std::errc::result_out_of_range)
      result = exponent + count > 0 ? HUGE_VAL : 0.0;
  }
  *out = negative ? -result : result;
  return true;
}

}  // namespace

bool ParseDoubleA(const char* text, double* out) { return ParseDouble(text, out); }
bool ParseDoubleW(const char16_t* text, double* out) { return ParseDouble(text, out); }

// Null and empty text pass; a leading minus is accepted, a plus is not.
bool IsIntegerTextW(const char16_t* text) {
  if (!text) return true;
  if (*text == '-') ++text;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}
