/*
 * Turns numbers into text and text into numbers, with templates shared by the narrow and wide
 * forms. The digit writers work backwards from an end pointer and return the first character
 * written, so the length need not be known beforehand; they add neither sign nor NUL, which the
 * caller supplies. Fixed-point text comes either from integer arithmetic on the double's bits,
 * which refuses large values, or from the C-locale formatter. DecimalToDoubleFast goes the other
 * way and may decline, leaving its caller to use an exact conversion.
 */
#include "base/text/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/text/PowersOfFive.h"
#include "platform/CFormat.h"

// The characters at 2 * v and 2 * v + 1 spell v as two digits, so one division by 100 yields both.
const char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
const char kHexDigitsLower[17] = "0123456789abcdef";
const char kHexDigitsUpper[17] = "0123456789ABCDEF";
// Entry p is 10^p; the last index, 17, is also the highest precision SplitDoubleFixed accepts.
const uint64_t kPowersOfTen[18] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
};

namespace {

// Writes 12345 as 45, then 23, then 1. Zero writes no digit at all, so a caller that wants "0"
// must pad.
template <typename Ch>
Ch* WriteDigitsU32T(Ch* end, uint32_t value) {
  while (value >= 100) {
    uint32_t pair = (value % 100) * 2;
    value /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (value >= 10) {
    end -= 2;
    end[0] = kDigitPairs[value * 2];
    end[1] = kDigitPairs[value * 2 + 1];
  } else if (value > 0) {
    *--end = static_cast<Ch>('0' + value);
  }
  return end;
}

template <typename Ch>
Ch* WriteDigitsU64T(Ch* end, uint64_t value, int minDigits) {
  Ch* const last = end;
  // Nine-digit groups keep the digit loop on 32-bit division.
  while (value > 0xFFFFFFFFULL) {
    uint32_t group = static_cast<uint32_t>(value % 1000000000ULL);
    value /= 1000000000ULL;
    // Inner groups need their leading zeros: 5000000007 splits into 5 and 7, and the 7 must become
    // 000000007.
    Ch* first = WriteDigitsU32T(end, group);
    while (end - first < 9) *--first = '0';
    end = first;
  }
  end = WriteDigitsU32T(end, static_cast<uint32_t>(value));
  while (last - end < minDigits) *--end = '0';
  return end;
}

template <typename Ch>
Ch* FormatFixedExactT(Ch* end, double value, int p, bool withPoint, bool* negative) {
  uint64_t integerPart, fraction;
  if (!SplitDoubleFixed(p, value, negative, &integerPart, &fraction)) return nullptr;
  // The fraction is a plain integer: 0.05 at p = 2 arrives as 5 and is padded to 05.
  if (p > 0) end = WriteDigitsU64T(end, fraction, p);
  if (withPoint) *--end = '.';
  return WriteDigitsU64T(end, integerPart, 1);
}

template <typename Ch>
Ch* FormatFixedByFcvtT(Ch* end, double value, int p, bool withPoint, bool* negative, Ch point) {
  // These limits keep the text to 20 integer digits, a point and 60 decimals, which fits digits
  // and the buffer in DoubleToTextT.
  if (!std::isfinite(value) || std::fabs(value) >= 1e20 || p < 0 || p > 60) return nullptr;
  // The C formatter in the C locale is our correctly rounding digit source.
  char digits[96];
  int n = PlatformFormatC(digits, sizeof digits, "%.*f", p, std::fabs(value));
  if (n < 0 || n >= static_cast<int>(sizeof digits)) return nullptr;
  *negative = std::signbit(value);
  const char* dot = std::strchr(digits, '.');
  int integerDigits = dot ? static_cast<int>(dot - digits) : n;
  // With p above 0 the C-locale text has a '.', so dot is not null here and dot[p] is the last
  // decimal.
  if (p > 0) {
    for (int i = p; i > 0; --i) *--end = static_cast<Ch>(dot[i]);
  }
  if (withPoint) *--end = point ? point : static_cast<Ch>('.');
  for (int i = integerDigits; i > 0; --i) *--end = static_cast<Ch>(digits[i - 1]);
  return end;
}

template <typename Ch>
bool DoubleToFixedT(Ch* text, double value, int p) {
  bool negative;
  uint64_t integerPart, fraction;
  if (!SplitDoubleFixed(p, value, &negative, &integerPart, &fraction)) return false;
  Ch local[48];
  Ch* end = local + 47;
  *end = 0;
  Ch* first = end;
  if (p > 0) {
    first = WriteDigitsU64T(first, fraction, p);
    *--first = '.';
  }
  first = WriteDigitsU64T(first, integerPart, 1);
  if (negative) *--first = '-';
  std::memcpy(text, first, static_cast<size_t>(end - first + 1) * sizeof(Ch));
  return true;
}

template <typename Ch>
void DoubleToTextT(Ch* text, double value, int precision) {
  int p = precision < 0 ? 6 : precision;
  if (std::isfinite(value)) {
    Ch local[128];
    Ch* end = local + 127;
    *end = 0;
    bool negative;
    // A null result, as for 1e20 or a precision of 61, falls through to the formatter below, where
    // infinities and NaN also go.
    Ch* first = FormatFixedByFcvtT<Ch>(end, value, p, p >= 1, &negative, '.');
    if (first) {
      if (negative) *--first = '-';
      std::memcpy(text, first, static_cast<size_t>(end - first + 1) * sizeof(Ch));
      return;
    }
  }
  // The C locale already writes '.', so no decimal point needs replacing.
  char formatted[260];
  int n = precision < 0 ? PlatformFormatC(formatted, sizeof formatted, "%f", value)
                        : PlatformFormatC(formatted, sizeof formatted, "%.*f", precision, value);
  if (n < 0) {
    text[0] = 0;
    return;
  }
  size_t i = 0;
  for (; formatted[i]; ++i) text[i] = static_cast<unsigned char>(formatted[i]);
  text[i] = 0;
}

template <typename Ch>
const Ch* SkipBlanks(const Ch* text) {
  while (*text >= 1 && *text <= 32) ++text;
  return text;
}

template <typename Ch>
int64_t StrToInt64T(const Ch* text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    int digit = *text - '0';
    // Tested before the multiplication, because signed overflow is undefined: 922337203685477580
    // can take one more digit only up to 7, which gives INT64_MAX.
    if (value > 922337203685477580LL || (value == 922337203685477580LL && digit > 7)) {
      value = INT64_MAX;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

int HexDigitValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char16_t* WriteDigitsU32W(char16_t* end, uint32_t value) { return WriteDigitsU32T(end, value); }
char* WriteDigitsU32A(char* end, uint32_t value) { return WriteDigitsU32T(end, value); }
char16_t* WriteDigitsU64W(char16_t* end, uint64_t value, int minDigits) {
  return WriteDigitsU64T(end, value, minDigits);
}
char* WriteDigitsU64A(char* end, uint64_t value, int minDigits) {
  return WriteDigitsU64T(end, value, minDigits);
}

// Splits the value into a whole part and p decimals, rounding the exact binary value with ties to
// even. At p = 0, 2.5 leaves a remainder equal to half and its whole part 2 is even, so it stays
// 2; 3.5 has an odd whole part and becomes 4. False, with both parts unset, for infinity, NaN,
// magnitudes from 2^64 and p outside 0 to 17.
bool SplitDoubleFixed(int p, double value, bool* negative, uint64_t* integerPart, uint64_t* fraction) {
  if (p < 0 || p > 17) return false;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint64_t m = bits & ((1ULL << 52) - 1);
  int e = static_cast<int>((bits >> 52) & 0x7FF);
  if (e == 0x7FF) return false;  // infinity or NaN
  *negative = (bits >> 63) != 0;
  if (e > 0) {
    m |= 1ULL << 52;
  } else if (m != 0) {
    e = 1;  // subnormal
  } else {
    *integerPart = *fraction = 0;
    return true;
  }
  int c = 1075 - e;  // value = m / 2^c
  if (c <= 0) {
    // m is below 2^53, so a left shift by up to 11 still fits 64 bits.
    if (c < -11) return false;  // 2^64 or more
    *integerPart = m << -c;
    *fraction = 0;
    return true;
  }
  if (c >= 128) {  // below 2^-75: zero at every allowed precision
    *integerPart = *fraction = 0;
    return true;
  }
  // From c = 64 on, the value is below 1 and a 64-bit shift by c would be undefined, so m is all
  // fraction.
  uint64_t whole = c >= 64 ? 0 : m >> c;
  uint64_t fractionBits = c >= 64 ? m : m & ((1ULL << c) - 1);
  // Fraction bits below 2^53 times at most 10^17 stay under 2^110, so the product is exact.
  unsigned __int128 product = static_cast<unsigned __int128>(fractionBits) * kPowersOfTen[p];
  unsigned __int128 one = static_cast<unsigned __int128>(1) << c;
  uint64_t scaled = static_cast<uint64_t>(product >> c);
  unsigned __int128 remainder = product & (one - 1);
  unsigned __int128 half = one >> 1;
  bool odd = ((p == 0 ? whole : scaled) & 1) != 0;
  if (remainder > half || (remainder == half && odd)) {
    // Rounding up may fill the fraction: 0.999 at p = 2 goes from 99 to 100, which becomes
    // fraction 0 and one more whole.
    if (++scaled >= kPowersOfTen[p]) {
      scaled = 0;
      ++whole;
    }
  }
  *integerPart = whole;
  *fraction = scaled;
  return true;
}

char16_t* FormatFixedExactW(char16_t* end, double value, int p, bool withPoint, bool* negative) {
  return FormatFixedExactT(end, value, p, withPoint, negative);
}
char* FormatFixedExactA(char* end, double value, int p, bool withPoint, bool* negative) {
  return FormatFixedExactT(end, value, p, withPoint, negative);
}
char16_t* FormatFixedByFcvtW(char16_t* end, double value, int p, bool withPoint, bool* negative,
                             char16_t point) {
  return FormatFixedByFcvtT(end, value, p, withPoint, negative, point);
}
char* FormatFixedByFcvtA(char* end, double value, int p, bool withPoint, bool* negative, char point) {
  return FormatFixedByFcvtT(end, value, p, withPoint, negative, point);
}

bool DoubleToFixedW(char16_t* text, double value, int p) { return DoubleToFixedT(text, value, p); }
bool DoubleToFixedA(char* text, double value, int p) { return DoubleToFixedT(text, value, p); }
void DoubleToTextW(char16_t* text, double value, int precision) { DoubleToTextT(text, value, precision); }
void DoubleToTextA(char* text, double value) { DoubleToTextT(text, value, 6); }

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
double RoundDouble(double x) {
  // The bounds are the range of a signed 64-bit integer, as doubles.
  if (x >= 0) {
    double y = x + 0.5;
    return y < 9223372036854775808.0 ? std::floor(y) : y;
  }
  double y = x - 0.5;
  return y >= -9223372036854775808.0 ? std::ceil(y) : y;  // NaN lands here and stays
}

float RoundFloat(float x) {
  if (x >= 0) {
    float y = x + 0.5f;
    return y < 2147483648.0f ? std::floor(y) : y;
  }
  float y = x - 0.5f;
  return y >= -2147483648.0f ? std::ceil(y) : y;
}

// The tolerance is absolute: floats of 2 or more lie further apart than FLT_EPSILON, so two of
// them must be equal to pass. NaN gives false, and so does infinity against itself.
bool NearlyEqualFloat(float a, float b) {
  float d = a - b;
  return d >= -FLT_EPSILON && d <= FLT_EPSILON;
}

bool NearlyEqualDouble(double a, double b) {
  double d = a - b;
  return d >= -DBL_EPSILON && d <= DBL_EPSILON;
}

int64_t StrToInt64W(const char16_t* text) { return StrToInt64T(text); }
int64_t StrToInt64A(const char* text) { return StrToInt64T(text); }

// Takes no sign, so "-5" gives 0; a value too large gives UINT64_MAX.
uint64_t StrToUInt64A(const char* text) {
  text = SkipBlanks(text);
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    unsigned digit = static_cast<unsigned>(*text - '0');
    if (value > 1844674407370955161ULL || (value == 1844674407370955161ULL && digit > 5))
      return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

// Stops at the first character that is no hex digit, so "0x10" gives 0. Beyond eight digits the
// high bits drop out: "123456789" gives 0x23456789.
uint32_t ParseHexW(const char16_t* text) {
  uint32_t value = 0;
  for (int d; (d = HexDigitValue(*text)) >= 0; ++text) value = value * 16 + static_cast<uint32_t>(d);
  return value;
}

void ColorToHexW(char16_t* text, uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t bytes[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    text[2 * i] = kHexDigitsLower[bytes[i] >> 4];
    text[2 * i + 1] = kHexDigitsLower[bytes[i] & 15];
  }
  text[6] = 0;
}

// Short text is padded with zeros on the right: "ff" gives red 255 with green and blue 0, and
// empty text gives black.
void ParseHexColorW(const char16_t* text, uint8_t* red, uint8_t* green, uint8_t* blue) {
  char16_t collected[6];
  int n = 0;
  for (; *text && n < 6; ++text) {
    if (*text == 'x' || *text == 'X')
      n = 0;  // skips a "0x" prefix
    else
      collected[n++] = *text;
  }
  while (n < 6) collected[n++] = '0';
  uint8_t bytes[3];
  for (int i = 0; i < 3; ++i) {
    auto value = [](char16_t c) {
      int d = HexDigitValue(c);
      return d >= 0 ? d : c - '0';
    };
    bytes[i] = static_cast<uint8_t>(value(collected[2 * i]) * 16 + value(collected[2 * i + 1]));
  }
  *red = bytes[0];
  *green = bytes[1];
  *blue = bytes[2];
}

// Computes w * 10^q by the Eisel-Lemire method: w, shifted until its top bit is set, is multiplied
// by a 128-bit power of five, and the powers of two go straight into the exponent. False means the
// product cannot be rounded with certainty, and *out is untouched.
bool DecimalToDoubleFast(uint64_t w, int64_t q, bool negative, double* out) {
  auto make = [&](uint64_t mantissa, int64_t exponent) {
    uint64_t bits = mantissa | (static_cast<uint64_t>(exponent) << 52) | (negative ? 1ULL << 63 : 0);
    std::memcpy(out, &bits, sizeof bits);
    return true;
  };
  if (w == 0 || q < kSmallestPowerOfFive) return make(0, 0);
  if (q > kLargestPowerOfFive) return make(0, 0x7FF);

  int s = __builtin_clzll(w);
  w <<= s;
  size_t index = 2 * static_cast<size_t>(q - kSmallestPowerOfFive);
  unsigned __int128 first = static_cast<unsigned __int128>(w) * kPowersOfFive128[index];
  uint64_t high = static_cast<uint64_t>(first >> 64);
  uint64_t low = static_cast<uint64_t>(first);
  // The mantissa drops at least these nine bits. Only when they are all ones can a carry from the
  // table's second word reach it, so otherwise the second multiplication is spared.
  if ((high & 0x1FF) == 0x1FF) {
    unsigned __int128 second = static_cast<unsigned __int128>(w) * kPowersOfFive128[index + 1];
    uint64_t secondHigh = static_cast<uint64_t>(second >> 64);
    low += secondHigh;
    if (secondHigh > low) ++high;
  }
  if (low == UINT64_MAX && (q < -27 || q > 55)) return false;

  uint64_t t = high >> 63;
  // Whether or not the product fills its top bit, this keeps 54 bits: 53 for the double and one to
  // round on.
  uint64_t mantissa = high >> (t + 9);
  // 108853 / 2^15 is close to log2(10), so the shift gives the power of two in 10^q. For w = 1 and
  // q = 0, s is 63 and t is 0, giving 1023, the biased exponent of 1.0.
  int64_t exponent = ((108853 * q) >> 15) + 1086 - s + static_cast<int64_t>(t);
  if (exponent <= 0) {  // subnormal
    if (1 - exponent >= 64) return make(0, 0);
    mantissa >>= 1 - exponent;
    mantissa += mantissa & 1;
    mantissa >>= 1;
    // Rounding may carry into the smallest normal exponent.
    return make(mantissa & ((1ULL << 52) - 1), mantissa < (1ULL << 52) ? 0 : 1);
  }
  // 9007199254740993 lies halfway between two doubles. Its mantissa ends in binary 01, and
  // clearing the last bit rounds it down to the even 9007199254740992 instead of up.
  if (low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << (t + 64 - 53 - 2)) == high)
    mantissa &= ~1ULL;  // exactly halfway: round to even
  mantissa += mantissa & 1;
  mantissa >>= 1;
  // Rounding 53 ones up gives 2^53, one bit too wide, so the mantissa is halved and the exponent
  // raised.
  if (mantissa >= (1ULL << 53)) {
    mantissa = 1ULL << 52;
    ++exponent;
  }
  if (exponent >= 2047) return make(0, 0x7FF);
  return make(mantissa & ((1ULL << 52) - 1), exponent);
}

double AbsDouble(double x) { return std::fabs(x); }
// The end position is not asked for, so a text without a number gives 0, just as "0" does.
int64_t ParseInt64C(const char* text) { return std::strtoll(text, nullptr, 10); }
double ParseDoubleC(const char* text) { return PlatformParseDoubleC(text, nullptr); }
