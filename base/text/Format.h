// The printf-style formatter. Arguments come as an array of tagged records
// (LFormatArg) ended by a record of type 0, so no conversion can read a value
// of the wrong kind. Besides the usual conversions, %U writes percent-encoded
// UTF-8, %H HTML-escaped text and %J text escaped for a JSON string. The
// decimal point is always '.', whatever the locale.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "base/text/Strings.h"

enum LFormatArgType : uint8_t {
  kFormatArgEnd = 0,
  kFormatArgInt32 = 1,
  kFormatArgInt64 = 2,
  kFormatArgDouble = 3,
  kFormatArgTextA = 4,
  kFormatArgTextW = 5,
  kFormatArgPointer = 6,
  kFormatArgNull = 7,
};

// One argument: 16 bytes. length is the text's character count for types 4
// and 5 (-1: up to the NUL) and -1 for the others.
struct LFormatArg {
  uint8_t type;
  int32_t length;
  uint64_t value;
};

inline LFormatArg FormatArgEnd() { return {kFormatArgEnd, -1, 0}; }
inline LFormatArg FormatArgInt(int32_t v) {
  return {kFormatArgInt32, -1, static_cast<uint64_t>(static_cast<int64_t>(v))};
}
inline LFormatArg FormatArgInt64(int64_t v) { return {kFormatArgInt64, -1, static_cast<uint64_t>(v)}; }
inline LFormatArg FormatArgDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return {kFormatArgDouble, -1, bits};
}
inline LFormatArg FormatArgText(const char* s, int32_t length = -1) {
  if (!s) return {kFormatArgNull, -1, 0};
  return {kFormatArgTextA, length, reinterpret_cast<uint64_t>(s)};
}
inline LFormatArg FormatArgText(const char16_t* s, int32_t length = -1) {
  if (!s) return {kFormatArgNull, -1, 0};
  return {kFormatArgTextW, length, reinterpret_cast<uint64_t>(s)};
}
inline LFormatArg FormatArgPointer(const void* p) {
  if (!p) return {kFormatArgNull, -1, 0};
  return {kFormatArgPointer, -1, reinterpret_cast<uint64_t>(p)};
}

// Overloads so that FormatArgs(...) picks the record from the C++ type.
inline LFormatArg MakeFormatArg(const LFormatArg& a) { return a; }
inline LFormatArg MakeFormatArg(int32_t v) { return FormatArgInt(v); }
inline LFormatArg MakeFormatArg(uint32_t v) { return FormatArgInt(static_cast<int32_t>(v)); }
inline LFormatArg MakeFormatArg(int64_t v) { return FormatArgInt64(v); }
inline LFormatArg MakeFormatArg(uint64_t v) { return FormatArgInt64(static_cast<int64_t>(v)); }
inline LFormatArg MakeFormatArg(long long v) { return FormatArgInt64(static_cast<int64_t>(v)); }
inline LFormatArg MakeFormatArg(unsigned long long v) { return FormatArgInt64(static_cast<int64_t>(v)); }
inline LFormatArg MakeFormatArg(double v) { return FormatArgDouble(v); }
inline LFormatArg MakeFormatArg(const char* s) { return FormatArgText(s); }
inline LFormatArg MakeFormatArg(const char16_t* s) { return FormatArgText(s); }
inline LFormatArg MakeFormatArg(const LStringW& s) {
  return FormatArgText(s.c_str(), static_cast<int32_t>(s.length));
}
inline LFormatArg MakeFormatArg(const LStringA& s) {
  return FormatArgText(s.c_str(), static_cast<int32_t>(s.length));
}

// An argument list ending in its end record:
//   FormatString(&target, u"%s=%d", FormatArgs(name, 42).data());
template <typename... T>
std::array<LFormatArg, sizeof...(T) + 1> FormatArgs(const T&... values) {
  return {MakeFormatArg(values)..., FormatArgEnd()};
}

// The counted string that %Z formats (passed as a type 6 argument): a byte
// length and a buffer of narrow text, or of wide text with %wZ or %lZ.
struct LCountedString {
  uint16_t length;  // in bytes
  uint16_t maximumLength;
  const void* buffer;
};

// One parsed conversion.
struct LFormatSpec {
  enum Flag : uint32_t { kLeft = 1, kPlus = 2, kSpace = 4, kAlternate = 8, kZero = 16 };
  uint32_t flags = 0;
  int width = 0;
  int precision = -1;
  bool widthFromArg = false;
  bool precisionFromArg = false;
  char size = 0;  // 0, 'h', 'c' (hh), 'l', 'L', 'w', 'q' (every 64-bit prefix)
  const void* sizeBegin = nullptr;  // the size prefix as written in the format
  const void* sizeEnd = nullptr;
  char conversion = 0;
};

// Each returns the target's length afterwards and writes no NUL; a null
// format writes nothing and returns 0.
uint64_t FormatString(LFixedStringW* target, const char16_t* format, const LFormatArg* args);
uint64_t AppendFormatString(LStringW* target, const char16_t* format, const LFormatArg* args);
uint64_t FormatStringA(LFixedStringA* target, const char* format, const LFormatArg* args);
uint64_t AppendFormatStringA(LStringA* target, const char* format, const LFormatArg* args);

// Parse the conversion just after a '%'; the position after the conversion
// character, or null when the text ends inside it.
const char16_t* ParseFormatSpec(const char16_t* text, LFormatSpec* spec);
const char* ParseFormatSpecA(const char* text, LFormatSpec* spec);

// Reads the next argument as a 32-bit integer; advances unless at the end record.
int32_t GetFormatArgInt(const LFormatArg** args);

// Formats a text with no arguments into an array of n wide characters and
// terminates it; nothing for n <= 0.
void FormatToArray(char16_t* array, int64_t n, const char16_t* format);

// Convenience wrappers used everywhere: reserve 260, format, terminate.
void AppendFormatW(LStringW* target, const char16_t* format, const LFormatArg* args);
// Format into an array of n wide characters and terminate; returns the length.
uint64_t FormatToArrayArgs(char16_t* array, uint64_t n, const char16_t* format, const LFormatArg* args);
uint64_t FormatToArrayArgsA(char* array, uint64_t n, const char* format, const LFormatArg* args);
