// Number text and parsing, always with '.' as the decimal point whatever the
// locale: digit writers, the exact fixed-point split of a double, rounding
// helpers, integer and colour parsers, and the fast decimal-to-double step.
#pragma once

#include <cstdint>

// "00" "01" ... "99": a value below 100 is the two characters at twice it.
extern const char kDigitPairs[201];
extern const char kHexDigitsLower[17];
extern const char kHexDigitsUpper[17];
extern const uint64_t kPowersOfTen[18];  // 10^0 .. 10^17

// The digit writers write backwards: they take a pointer just past where the
// text must end and return its first character.
char16_t* WriteDigitsU32W(char16_t* end, uint32_t value);  // 0 writes nothing
char* WriteDigitsU32A(char* end, uint32_t value);
char16_t* WriteDigitsU64W(char16_t* end, uint64_t value, int minDigits);
char* WriteDigitsU64A(char* end, uint64_t value, int minDigits);

// The exactly rounded (ties to even) fixed-point split of a double at p
// decimals: sign bit, integer part, fraction scaled by 10^p. False for
// infinities, NaN, p > 17 and magnitudes of 2^64 or more.
bool SplitDoubleFixed(int p, double value, bool* negative, uint64_t* integerPart, uint64_t* fraction);

// Backward writers of the unsigned fixed text (integer digits, the point when
// asked, exactly p decimals); the sign is returned, not written. Null when
// the conversion declines.
char16_t* FormatFixedExactW(char16_t* end, double value, int p, bool withPoint, bool* negative);
char* FormatFixedExactA(char* end, double value, int p, bool withPoint, bool* negative);
// The same from the C runtime's digits, for magnitudes below 1e20 and p up to
// 60 (needs up to 82 characters). A point of 0 means '.'.
char16_t* FormatFixedByFcvtW(char16_t* end, double value, int p, bool withPoint, bool* negative,
                             char16_t point);
char* FormatFixedByFcvtA(char* end, double value, int p, bool withPoint, bool* negative, char point);

// '-' when the sign bit is set, the integer digits and, for p > 0, the point
// and p decimals, into text (40 characters). False, nothing written, when the
// exact split declines.
bool DoubleToFixedW(char16_t* text, double value, int p);
bool DoubleToFixedA(char* text, double value, int p);
// Fallbacks into 260 characters: FormatFixedByFcvt, else the C formatter's
// "%f" (precision < 0 means 6); '.' always.
void DoubleToTextW(char16_t* text, double value, int precision);
void DoubleToTextA(char* text, double value);

// Half away from zero; x +/- 0.5 itself when it does not fit the integer type.
double RoundDouble(double x);
float RoundFloat(float x);
// |a - b| within the type's machine epsilon (an absolute tolerance).
bool NearlyEqualFloat(float a, float b);
bool NearlyEqualDouble(double a, double b);

// Skip bytes 1..32, optional sign, decimal digits; saturate at INT64_MAX
// (negated: -INT64_MAX).
int64_t StrToInt64W(const char16_t* text);
int64_t StrToInt64A(const char* text);
// Digits only (a sign gives 0); past UINT64_MAX gives UINT64_MAX.
uint64_t StrToUInt64A(const char* text);
// Hexadecimal digits up to the first other character; no prefix, no overflow check.
uint32_t ParseHexW(const char16_t* text);
// Six lower-case hexadecimal digits, red first, and the NUL (7 characters).
void ColorToHexW(char16_t* text, uint8_t red, uint8_t green, uint8_t blue);
// Up to six characters after the last 'x', padded with '0'; always succeeds.
void ParseHexColorW(const char16_t* text, uint8_t* red, uint8_t* green, uint8_t* blue);

// The double nearest to w * 10^q (ties to even), by the Eisel-Lemire method;
// false when the exact answer needs the slow path.
bool DecimalToDoubleFast(uint64_t w, int64_t q, bool negative, double* out);

// Thin forwarders to the C library (C locale for the double parser).
double AbsDouble(double x);
int64_t ParseInt64C(const char* text);
double ParseDoubleC(const char* text);
