// TEMPORARY stand-in until the shared UTF-8 codec lands; removed then.
#include "platform/TemporaryUtf8Codec.h"

// Decodes one character per turn. With a null target it only counts the units, so a caller can
// size a buffer first. When a character does not fit it stops before it, so a surrogate pair is
// not split, and written tells how much is valid. No terminator is added.
LCodecResult Utf8ToUtf16(const char* source, size_t n, char16_t* target, size_t capacity) {
  size_t w = 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
  size_t i = 0;
  while (i < n) {
    // Malformed input keeps these defaults: one U+FFFD and a step of one byte. A text cut off
    // after E2 82 therefore gives two of them.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    unsigned c = s[i];
    if (c < 0x80) cp = c;
    else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
               (s[i + 2] & 0xC0) == 0x80) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
      // Rejects overlong forms and encoded surrogates: E0 80 80 would decode to 0, so each of its
      // bytes becomes a U+FFFD.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) { cp = 0xFFFD; len = 1; }
    } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 &&
               (s[i + 2] & 0xC0) == 0x80 && (s[i + 3] & 0xC0) == 0x80) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) { cp = 0xFFFD; len = 1; }
    }
    size_t units = cp > 0xFFFF ? 2 : 1;
    if (target && w + units > capacity) return {w, false};
    if (target) {
      if (units == 2) {
        // U+1F600 gives 0xD83D and 0xDE00. The low half needs no subtraction, as 0x10000 has no
        // bits in the lowest ten.
        target[w] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        target[w + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      } else {
        target[w] = static_cast<char16_t>(cp);
      }
    }
    w += units;
    i += len;
  }
  return {w, true};
}

// Follows the same rules as Utf8ToUtf16: a null target counts bytes, and a character that does not
// fit is not written in part.
LCodecResult Utf16ToUtf8(const char16_t* source, size_t n, char* target, size_t capacity) {
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = source[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (source[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner becomes U+FFFD, three bytes in UTF-8.
      cp = 0xFFFD;
    }
    unsigned char b[4];
    size_t len;
    if (cp < 0x80) { b[0] = static_cast<unsigned char>(cp); len = 1; }
    else if (cp < 0x800) { b[0] = 0xC0 | (cp >> 6); b[1] = 0x80 | (cp & 0x3F); len = 2; }
    else if (cp < 0x10000) { b[0] = 0xE0 | (cp >> 12); b[1] = 0x80 | ((cp >> 6) & 0x3F); b[2] = 0x80 | (cp & 0x3F); len = 3; }
    else { b[0] = 0xF0 | (cp >> 18); b[1] = 0x80 | ((cp >> 12) & 0x3F); b[2] = 0x80 | ((cp >> 6) & 0x3F); b[3] = 0x80 | (cp & 0x3F); len = 4; }
    if (target && w + len > capacity) return {w, false};
    if (target) for (size_t k = 0; k < len; ++k) target[w + k] = static_cast<char>(b[k]);
    w += len;
  }
  return {w, true};
}
