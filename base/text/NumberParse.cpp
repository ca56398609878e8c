/*
 * Reads a decimal number in one pass that gathers up to 19 significant digits into an integer and
 * tracks a power of ten. Clear underflow and overflow are answered at once. Otherwise the fast
 * integer step is tried, and a number it declines, or one that lost a non-zero digit, goes to the
 * C library as a copy of the same characters. The integer check is a separate character scan.
 */
#include "base/text/NumberParse.h"

#include <clocale>
#include <cmath>
#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberText.h"
#include "platform/CFormat.h"

namespace {

// Significant digits the fast step can take in one 64-bit word.
constexpr int kFastDigits = 19;

char LocaleDecimalPoint() {
  const char* point = std::localeconv()->decimal_point;
  // A separator of several bytes cannot match a single character, so '.' is used instead.
  return point && point[0] && !point[1] ? point[0] : '.';
}

// Reads n units of text (none of them 128 or above) with the C library's exact
// conversion: the locale's decimal point is read as '.', so both work.
template <typename Ch>
bool ParseByCLibrary(const Ch* text, uint64_t n, double* out) {
  char local[256];
  char* copy = local;
  if (n >= sizeof local) {
    copy = static_cast<char*>(CheckedMalloc(n + 1));
    if (!copy) {
      *out = 0;
      return false;
    }
  }
  const char point = LocaleDecimalPoint();
  for (uint64_t i = 0; i < n; ++i) {
    char c = static_cast<char>(text[i]);
    copy[i] = c == point ? '.' : c;
  }
  copy[n] = 0;
  char* end = copy;
  double value = PlatformParseDoubleC(copy, &end);
  bool read = end != copy;
  if (copy != local) CheckedFree(copy);
  *out = read ? value : 0;
  return read;
}

template <typename Ch>
bool ParseDouble(const Ch* text, double* out) {
  if (!text) return false;
  const Ch* p = text;
  while (*p >= 1 && *p <= 32) ++p;
  const Ch* start = p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  // The value is about w x 10^exponent: w holds the first significant digits,
  // sticky records a dropped non-zero digit (then only the slow path is exact).
  uint64_t w = 0;
  int count = 0;
  int64_t exponent = 0;
  bool sticky = false;
  bool anyDigit = false;
  // Leading zeros take no room in w: "0.05" ends with w = 5 and exponent = -2. From the 20th
  // significant digit on, an integer digit raises the exponent, while a decimal one can change
  // only sticky.
  auto take = [&](Ch c, bool fraction) {
    anyDigit = true;
    if (count == 0 && c == '0') {
      if (fraction) --exponent;
    } else if (count < kFastDigits) {
      w = w * 10 + static_cast<uint64_t>(c - '0');
      ++count;
      if (fraction) --exponent;
    } else {
      sticky |= c != '0';
      if (!fraction) ++exponent;
    }
  };
  for (; *p >= '0' && *p <= '9'; ++p) take(*p, false);
  const Ch localePoint = static_cast<Ch>(LocaleDecimalPoint());
  // "5." and ".5" are numbers, a lone "." is not.
  if ((*p == '.' || *p == localePoint) && (anyDigit || (p[1] >= '0' && p[1] <= '9')))
    for (++p; *p >= '0' && *p <= '9'; ++p) take(*p, true);
  if (!anyDigit) return false;

  if (*p == 'e' || *p == 'E') {
    const Ch* e = p + 1;
    bool expNegative = false;
    if (*e == '+' || *e == '-') expNegative = *e++ == '-';
    int64_t value = 0;
    const Ch* digits = e;
    for (; *e >= '0' && *e <= '9'; ++e)
      if (value < 1000000) value = value * 10 + (*e - '0');
    exponent += expNegative ? -value : value;
    // An "e" without digits is not part of the number: "5e+" reads as 5, and p stays at the "e".
    if (e != digits) p = e;
  }

  // The value is below 10^(exponent + count), so under -400 it lies far beneath the smallest
  // subnormal. A zero keeps its sign.
  if (count == 0 || exponent + count < -400) {
    *out = negative ? -0.0 : 0.0;
    return true;
  }
  if (exponent + count > 400) {
    *out = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (!sticky && DecimalToDoubleFast(w, exponent, negative, out)) return true;
  return ParseByCLibrary(start, static_cast<uint64_t>(p - start), out);
}

template <typename Ch>
bool IsIntegerText(const Ch* text) {
  if (!text) return true;
  if (*text == '-') ++text;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

}  // namespace

bool ParseDoubleA(const char* text, double* out) { return ParseDouble(text, out); }
bool ParseDoubleW(const char16_t* text, double* out) { return ParseDouble(text, out); }

bool ParseDoubleSlowW(const char16_t* text, double* out) {
  uint64_t n = 0;
  if (text)
    while (text[n] && text[n] < 128) ++n;
  // A null text leaves n at 0, so the copy is empty and nothing is read.
  return ParseByCLibrary(text, n, out);
}

bool IsIntegerTextW(const char16_t* text) { return IsIntegerText(text); }
bool IsIntegerTextA(const char* text) { return IsIntegerText(text); }
