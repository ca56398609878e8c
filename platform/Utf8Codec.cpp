/*
 * Converts between UTF-8 and UTF-16 in one forward pass per call, with no state kept between
 * calls. Each turn of the main loop first takes a run of ASCII in vector steps where SSE2 is
 * present, then one character by scalar code, and goes back to the vector steps. Sizes are worked
 * out before anything is stored, so a null target gives the needed length by the same path, and a
 * target that fills is not left with half a character.
 */
#include "platform/Utf8Codec.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Units a code point takes in UTF-16 and bytes in UTF-8.
inline size_t Utf16Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }
inline size_t Utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

inline void PutUtf16(char16_t* out, char32_t c) {
  if (c > 0xFFFF) {
    // U+1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D, then 0xDC00 + 0x200 = 0xDE00; the low ten
    // bits are the same with or without the 0x10000 offset.
    out[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out[0] = static_cast<char16_t>(c);
  }
}

inline void PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
  } else if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one character at s[i] (not ASCII); advances i past the character
// or past the maximal ill-formed subpart, which yields U+FFFD.
inline char32_t DecodeMultiByte(const unsigned char* s, size_t n, size_t* i) {
  unsigned char b = s[*i];
  int need;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  // 0xC0 and 0xC1 could only start overlong forms, so they fall to the last branch with stray
  // continuation bytes and give one U+FFFD each.
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    c = b & 0x07;
    if (b == 0xF0) lo = 0x90;  // no overlong forms
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    ++*i;
    return kReplacement;
  }
  size_t j = *i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    // E2 82 41 fails at 41: i moves by two, one U+FFFD comes out, and 41 is decoded next as "A".
    if (j >= n || s[j] < lo || s[j] > hi) {
      *i = j;  // the subpart ends before the offending byte
      return kReplacement;
    }
    // Only the first continuation byte has a narrowed range.
    lo = 0x80;
    hi = 0xBF;
    c = (c << 6) | (s[j] & 0x3F);
  }
  *i = j;
  return c;
}

}  // namespace

LCodecResult Utf8ToUtf16(const char* source, size_t n, char16_t* target, size_t capacity) {
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  size_t i = 0, out = 0;
  while (i < n) {
#ifdef __SSE2__
    // Runs of ASCII, sixteen bytes per step, only over bytes inside the source.
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n && (!target || out + 16 <= capacity)) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      // A set top bit in one of the sixteen bytes hands over to the scalar code, which takes one
      // character before the vector steps are tried again.
      if (_mm_movemask_epi8(v)) break;
      if (target) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + out + 8), _mm_unpackhi_epi8(v, zero));
      }
      i += 16;
      out += 16;
    }
    // The vector steps may have used up the source; s[i] below would then read past its end.
    if (i >= n) break;
#endif
    if (s[i] < 0x80) {
      if (target) {
        if (out >= capacity) return {out, false};
        target[out] = s[i];
      }
      ++i;
      ++out;
      continue;
    }
    size_t next = i;
    char32_t c = DecodeMultiByte(s, n, &next);
    size_t units = Utf16Units(c);
    if (target) {
      if (out + units > capacity) return {out, false};
      PutUtf16(target + out, c);
    }
    out += units;
    i = next;
  }
  return {out, true};
}

LCodecResult Utf16ToUtf8(const char16_t* source, size_t n, char* target, size_t capacity) {
  size_t i = 0, out = 0;
  while (i < n) {
#ifdef __SSE2__
    // Runs of ASCII, eight units per step, packed to bytes.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (i + 8 <= n && (!target || out + 8 <= capacity)) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
      // Lanes below 0x80 become all ones, so a mask of 0xFFFF means eight ASCII units.
      __m128i above = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
      if (_mm_movemask_epi8(above) != 0xFFFF) break;
      if (target) _mm_storel_epi64(reinterpret_cast<__m128i*>(target + out), _mm_packus_epi16(v, v));
      i += 8;
      out += 8;
    }
    if (i >= n) break;
#endif
    char32_t c = source[i];
    size_t taken = 1;
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00);
        taken = 2;
      } else {
        c = kReplacement;
      }
    }
    size_t bytes = Utf8Bytes(c);
    if (target) {
      if (out + bytes > capacity) return {out, false};
      PutUtf8(target + out, c);
    }
    out += bytes;
    i += taken;
  }
  return {out, true};
}
