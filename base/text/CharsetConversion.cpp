/*
 * Converts between UTF-16 and UTF-8 or a code page along two paths. The scoped buffers and
 * LStringA::AssignWide call the UTF-8 codec with explicit lengths and add the NUL themselves; the
 * fixed arrays and the other string setters use the platform's code-page calls, which mostly get
 * -1 for terminated input and then count the NUL in their result. A scoped buffer's text points
 * into the object or to a heap block it owns, so it must not be used after the object is gone.
 */
#include "base/text/CharsetConversion.h"

#include <climits>
#include <initializer_list>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "platform/CodePage.h"
#include "platform/Utf8Codec.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A heap block of `count` elements of `size` bytes; null (counted and
// reported) when it cannot be had or its size overflows.
void* AllocArray(uint64_t count, uint64_t size) {
  // Dividing tests for overflow without causing one; size must not be 0.
  if (count > UINT64_MAX / size) {
    ReportAllocationFailure();
    return nullptr;
  }
  return CheckedMalloc(count * size);
}

// After a text was cut by storing NUL in the last element: drop a character
// the cut left incomplete, so that a cut text is still well formed.
void DropCutCharacter(char16_t* array, int n) {
  // The NUL sits at n - 1, so n - 2 is the last unit kept; a high surrogate there has lost its
  // partner.
  if (n >= 2 && array[n - 2] >= 0xD800 && array[n - 2] <= 0xDBFF) array[n - 2] = 0;
}

// Walks back from the NUL to the last lead byte and compares the length it announces with the
// bytes present. Three steps suffice, since an incomplete character has at most three bytes. With
// n = 6 the NUL is at 5; a lead 0xE2 at 3 needs three bytes, 3 + 3 > 5, so it is replaced by NUL.
void DropCutCharacter(char* array, int n) {
  int end = n - 1;
  for (int i = end - 1; i >= 0 && i >= end - 3; --i) {
    auto byte = static_cast<unsigned char>(array[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: keep looking
    int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (i + length > end) array[i] = 0;
    return;
  }
}

}  // namespace

// LUtf8Buf and LWideBuf

LUtf8Buf::LUtf8Buf(const char16_t* wide) { Convert(wide ? wide : u"", StrLenW(wide)); }

LUtf8Buf::LUtf8Buf(const LStringW& wide) { Convert(wide.c_str(), wide.data ? wide.length : 0); }

LUtf8Buf::~LUtf8Buf() { CheckedFree(heap); }

void LUtf8Buf::Convert(const char16_t* wide, uint64_t n) {
  char* buffer = inlineBuffer;
  uint64_t size = sizeof inlineBuffer;
  // Up to 85 units stay inline (6 * 85 = 510); 86 need the heap (516). The first test keeps 6 * n
  // from wrapping, and a count beyond it is cut to the inline array.
  if (n < UINT64_MAX / 6 && 6 * n >= sizeof inlineBuffer) {
    // UTF-8 needs at most 3 bytes per unit; the smaller fallbacks still give
    // a huge text a (possibly cut) copy rather than none.
    for (uint64_t perUnit : {6u, 2u, 1u}) {
      heap = static_cast<char*>(AllocArray(perUnit * n + 1, 1));
      if (heap) {
        buffer = heap;
        size = perUnit * n + 1;
        break;
      }
    }
  }
  // The spare byte is for the NUL stored next; r.written is valid for a cut text too.
  LCodecResult r = Utf16ToUtf8(wide, n, buffer, size - 1);
  buffer[r.written] = 0;
  text = buffer;
}

LWideBuf::LWideBuf(const char* utf8) { Convert(utf8 ? utf8 : "", utf8 ? std::strlen(utf8) : 0); }

LWideBuf::LWideBuf(const LStringA& utf8) { Convert(utf8.c_str(), utf8.data ? utf8.length : 0); }

LWideBuf::~LWideBuf() { CheckedFree(heap); }

void LWideBuf::Convert(const char* utf8, uint64_t n) {
  char16_t* buffer = inlineBuffer;
  uint64_t capacity = 259;
  // A UTF-8 text never needs more UTF-16 units than it has bytes.
  if (n + 1 > 260) {
    // When no block can be had, the inline array takes what fits into 259 units.
    heap = static_cast<char16_t*>(AllocArray(n + 1, sizeof(char16_t)));
    if (heap) {
      buffer = heap;
      capacity = n;
    }
  }
  LCodecResult r = Utf8ToUtf16(utf8, n, buffer, capacity);
  buffer[r.written] = 0;
  text = buffer;
}

// Fixed arrays

int Utf8ToWideN(char16_t* array, const char* utf8, int n) {
  if (n <= 0) return 0;
  int result = PlatformMultiByteToWide(kCodePageUtf8, utf8 ? utf8 : "", -1, array, n);
  array[n - 1] = 0;
  // 0 is the converter's failure answer, and the array may then end in the middle of a character.
  if (result == 0) DropCutCharacter(array, n);
  return result;
}

int Utf8ToWideMaxPath(char16_t* array, const char* utf8) { return Utf8ToWideN(array, utf8, kMaxPath); }

int WideToUtf8N(char* array, const char16_t* wide, int n) {
  if (n <= 0) return 0;
  int result = PlatformWideToMultiByte(kCodePageUtf8, wide ? wide : u"", -1, array, n, nullptr);
  array[n - 1] = 0;
  if (result == 0) DropCutCharacter(array, n);
  return result;
}

int WideToUtf8MaxPath(char* array, const char16_t* wide) { return WideToUtf8N(array, wide, kMaxPath); }

bool WideToCodePage(uint32_t codePage, char* array, const char16_t* wide, int n) {
  if (n <= 0) return false;
  // These code pages cannot say whether a default character was used.
  bool ask = codePage != kCodePageGb18030 && codePage != kCodePageUtf7 && codePage != kCodePageUtf8;
  bool replaced = false;
  int result = PlatformWideToMultiByte(codePage, wide ? wide : u"", -1, array, n, ask ? &replaced : nullptr);
  array[n - 1] = 0;
  // Unlike WideToUtf8N, which keeps the part that fitted, a failure here leaves no text behind.
  if (result == 0) {
    array[0] = 0;
    return false;
  }
  return !replaced;
}

// String members

void LStringW::SetUtf8(const char* utf8) {
  if (!utf8) utf8 = "";
  // The first call only measures. The count includes the NUL, so 1 means an empty text.
  int measure = PlatformMultiByteToWide(kCodePageUtf8, utf8, -1, nullptr, 0);
  if (measure <= 1) {
    Clear();
    return;
  }
  if (!Reserve(static_cast<uint64_t>(measure))) return;
  if (PlatformMultiByteToWide(kCodePageUtf8, utf8, -1, data, measure) == 0) {
    Clear();
    return;
  }
  length = static_cast<uint64_t>(measure) - 1;
}

void LStringW::SetFromCodePage(uint32_t codePage, const LStringA& text) {
  uint64_t n = text.data ? text.length : 0;
  if (!Reserve(n + 1)) return;
  // Stays 0 for an empty text and for one longer than INT_MAX bytes, which both end as the empty
  // string.
  int written = 0;
  if (n > 0 && n <= INT_MAX) {
    // No code page yields more UTF-16 units than it has bytes.
    uint64_t room = capacity - 1 < INT_MAX ? capacity - 1 : INT_MAX;
    written = PlatformMultiByteToWide(codePage, text.data, static_cast<int>(n), data, static_cast<int>(room));
  }
  data[written] = 0;
  length = StrLenW(data);  // up to the first NUL
}

void LStringA::AssignWide(const char16_t* text, uint64_t n) {
  if (!text || n == 0) {
    Clear();
    return;
  }
  uint64_t room;
  // UTF-8 needs at most three bytes per unit (a surrogate pair takes four for two units), so a
  // buffer of 3 * n + 1 is used without measuring. The limit on n keeps 3 * n within INT_MAX.
  if (n <= 715827882 && capacity >= 3 * n + 1) {
    room = 3 * n;
  } else {
    // Short texts reserve generously without a measuring pass; from 33334 units on (6 * 33334 =
    // 200004) the exact size is counted first.
    uint64_t want = n < UINT64_MAX / 6 && 6 * n < 200000 ? 6 * n + 1 : Utf16ToUtf8(text, n, nullptr, 0).written + 1;
    if (!Reserve(want)) {
      // The generous size may fail where the exact one still succeeds.
      uint64_t exact = Utf16ToUtf8(text, n, nullptr, 0).written + 1;
      if (!Reserve(exact)) {
        Clear();
        return;
      }
    }
    room = capacity - 1;
  }
  LCodecResult r = Utf16ToUtf8(text, n, data, room);
  // A cut result is dropped, so the string holds the whole conversion or nothing.
  if (!r.complete) {
    Clear();
    return;
  }
  data[r.written] = 0;
  length = r.written;
}

void LStringA::SetAnsi(const char16_t* text) {
  if (!text) text = u"";
  int measure = PlatformWideToMultiByte(kCodePageAnsi, text, -1, nullptr, 0, nullptr);
  if (measure <= 0) {
    Clear();
    return;
  }
  if (!Reserve(static_cast<uint64_t>(measure) + 1)) return;
  if (PlatformWideToMultiByte(kCodePageAnsi, text, -1, data, measure, nullptr) == 0) {
    Clear();
    return;
  }
  length = static_cast<uint64_t>(measure) - 1;
}

// ASCII prefixes

uint64_t CopyAsciiPrefix(char* bytes, const char16_t* wide, uint64_t n) {
  uint64_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  // Selects the bits that no unit from 0 to 127 has set.
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  while (i + 8 <= n) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + i));
    __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
    __m128i nul = _mm_cmpeq_epi16(v, zero);
    // All eight units must be ASCII and not NUL; otherwise the loop below goes over the block
    // again and finds the exact place to stop.
    if (_mm_movemask_epi8(_mm_andnot_si128(nul, ascii)) != 0xFFFF) break;
    // Stores exactly eight bytes, so bytes needs no room beyond the n characters asked for.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(v, v));
    i += 8;
  }
#endif
  for (; i < n && wide[i] >= 1 && wide[i] <= 127; ++i) bytes[i] = static_cast<char>(wide[i]);
  return i;
}

uint64_t CopyAsciiPrefixToWide(char16_t* wide, const char* bytes, uint64_t n) {
  uint64_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // The first mask collects the top bit of each byte, the second marks NULs; any bit set leaves
    // the block to the byte loop.
    if (_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) break;
    // Interleaving with zero bytes widens each character to a little-endian UTF-16 unit.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + i + 8), _mm_unpackhi_epi8(v, zero));
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 1 || byte > 127) break;
    wide[i] = byte;
  }
  return i;
}

// Small routines

bool IsValidUtf8(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int follow;
    if (lead >= 0xC0 && lead <= 0xDF) {
      // A NUL fails this range test too, so the two-byte step cannot pass the end.
      if (p[1] < 0x80 || p[1] > 0xBF) return false;
      p += 2;
      continue;
    }
    if (lead >= 0xE0 && lead <= 0xEF)
      follow = 2;
    else if (lead >= 0xF0 && lead <= 0xF7)
      follow = 3;
    else if (lead >= 0xF8 && lead <= 0xFB)
      follow = 4;
    else if (lead >= 0xFC && lead <= 0xFD)
      follow = 5;
    else
      return false;
    // The top bit survives the AND only when every following byte has it.
    unsigned all = 0xFF;
    for (int k = 1; k <= follow; ++k) {
      if (!p[k]) return false;  // runs past the end
      all &= p[k];
    }
    if (all < 0x80 || all > 0xBF) return false;
    p += 1 + follow;
  }
  return true;
}

// A surrogate takes the next unit with it, without a check that the two form a pair. For "a",
// U+1F600, "b" and n = 2 the result is 3.
uint64_t CountUnitsForCodePoints(const char16_t* text, uint64_t n) {
  uint64_t units = 0;
  for (uint64_t k = 0; k < n && text[units]; ++k) {
    bool surrogate = text[units] >= 0xD800 && text[units] <= 0xDFFF;
    // A surrogate just before the NUL counts alone: never step over the end.
    units += surrogate && text[units + 1] ? 2 : 1;
  }
  return units;
}

// U+1F600 less 0x10000 is 0xF600; its upper bits give 0xD83D and the low ten bits 0xDE00. The low
// half needs no subtraction, since 0x10000 has none of those ten bits.
void CodePointToUtf16(uint32_t codePoint, char16_t* high, char16_t* low) {
  if (codePoint > 0xFFFF) {
    *high = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    *low = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
  } else {
    *high = 0;
    *low = static_cast<char16_t>(codePoint);
  }
}
