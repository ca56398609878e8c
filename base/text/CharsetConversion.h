// Conversions between the system's UTF-16 text and UTF-8 or a code page:
// scoped copies for the length of one call, conversions into fixed arrays,
// code-page conversions that tell whether text was lost, and fast copies of
// pure-ASCII prefixes. Ill-formed input is replaced by U+FFFD, never rejected.
// (LStringW::SetUtf8, SetFromCodePage and LStringA::AssignWide, SetAnsi are
// declared with the strings and defined here.)
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// The UTF-8 copy of a wide text, inline when short (6 bytes per unit below
// 512), else on the heap; a cut inline copy when every allocation fails.
class LUtf8Buf {
 public:
  explicit LUtf8Buf(const char16_t* wide);
  explicit LUtf8Buf(const LStringW& wide);
  ~LUtf8Buf();
  LUtf8Buf(const LUtf8Buf&) = delete;
  LUtf8Buf& operator=(const LUtf8Buf&) = delete;

  const char* text;
  char inlineBuffer[512];
  char* heap = nullptr;

 private:
  void Convert(const char16_t* wide, uint64_t n);
};

// The wide copy of a UTF-8 text, inline up to 259 units, else on the heap.
class LWideBuf {
 public:
  explicit LWideBuf(const char* utf8);
  explicit LWideBuf(const LStringA& utf8);
  ~LWideBuf();
  LWideBuf(const LWideBuf&) = delete;
  LWideBuf& operator=(const LWideBuf&) = delete;

  const char16_t* text;
  char16_t inlineBuffer[260];
  char16_t* heap = nullptr;

 private:
  void Convert(const char* utf8, uint64_t n);
};

// Into an array of n wide characters; its last element is always NUL.
// Returns the converter's result (units written with the NUL, 0 when cut).
int Utf8ToWideN(char16_t* array, const char* utf8, int n);
int Utf8ToWideMaxPath(char16_t* array, const char* utf8);  // array of 260
// Into an array of n bytes; its last element is always NUL. Returns the
// bytes written with the NUL, 0 when the text did not fit.
int WideToUtf8N(char* array, const char16_t* wide, int n);
int WideToUtf8MaxPath(char* array, const char16_t* wide);  // array of 260

// Into n bytes of a code page, NUL-terminated; true when nothing had to be
// replaced (the question is not asked of GB18030, UTF-7 and UTF-8). On
// failure writes the empty text and returns false.
bool WideToCodePage(uint32_t codePage, char* array, const char16_t* wide, int n);

// Copy units 1..127 until the first other unit or n units; return the count.
// Reads at most n units, so the source must hold n (or stop earlier on a
// non-ASCII unit); no NUL is written.
uint64_t CopyAsciiPrefix(char* bytes, const char16_t* wide, uint64_t n);
uint64_t CopyAsciiPrefixToWide(char16_t* wide, const char* bytes, uint64_t n);

// The lenient UTF-8 test of the bytes before the first NUL (leads up to 0xFD).
bool IsValidUtf8(const char* text);
// UTF-16 units of the first n code points; stops at the NUL.
uint64_t CountUnitsForCodePoints(const char16_t* text, uint64_t n);
// Above U+FFFF: the surrogate pair; otherwise high = 0 and low = the code point.
void CodePointToUtf16(uint32_t codePoint, char16_t* high, char16_t* low);
