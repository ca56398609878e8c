#include "base/text/InvariantNumber.h"

#include <langinfo.h>
#include <cstdint>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberText.h"
#include "platform/CFormat.h"

namespace {

// The copy in which the locale's separator became "."; it ends at a byte of
// 0x80 or above, or where the separator's first byte is not the whole of it.
bool ParseTranslated(const char* text, const char* separator, double* out) {
  const uint64_t separatorLength = std::strlen(separator);
  const uint64_t n = std::strlen(text);
  char local[256];
  char* copy = n < sizeof local ? local : static_cast<char*>(CheckedMalloc(n + 1));
  if (!copy) {
    *out = 0.0;
    return false;
  }
  uint64_t length = 0;
  for (const char* p = text; *p;) {
    if (separatorLength && *p == separator[0]) {
      if (std::strncmp(p, separator, separatorLength) != 0) break;
      copy[length++] = '.';  // never longer than the separator it replaces
      p += separatorLength;
      continue;
    }
    if (static_cast<unsigned char>(*p) >= 0x80) break;
    copy[length++] = *p++;
  }
  copy[length] = 0;
  char* end = copy;
  double value = PlatformParseDoubleC(copy, &end);
  bool read = end != copy;
  if (copy != local) CheckedFree(copy);
  *out = read ? value : 0.0;
  return read;
}

// The usual texts (blanks, sign, at most 19 significant digits with a ".",
// an exponent, nothing after) go through the exact Eisel-Lemire step, which
// gives the same double as the C library. False sends the text on to it.
bool ParsePlainDecimal(const char* text, double* out) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t w = 0;
  int digits = 0;
  int64_t q = 0;
  bool any = false;
  auto take = [&](char c, bool fraction) {
    any = true;
    if (w == 0 && c == '0') {
      q -= fraction;
      return true;
    }
    if (digits == 19) return false;
    w = w * 10 + static_cast<uint64_t>(c - '0');
    ++digits;
    q -= fraction;
    return true;
  };
  for (; *p >= '0' && *p <= '9'; ++p)
    if (!take(*p, false)) return false;
  if (*p == '.')
    for (++p; *p >= '0' && *p <= '9'; ++p)
      if (!take(*p, true)) return false;
  if (!any) return false;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    bool expNegative = false;
    if (*e == '+' || *e == '-') expNegative = *e++ == '-';
    if (*e < '0' || *e > '9') return false;
    int64_t x = 0;
    for (; *e >= '0' && *e <= '9'; ++e)
      if (x < 100000) x = x * 10 + (*e - '0');
    q += expNegative ? -x : x;
    p = e;
  }
  if (*p) return false;
  return DecimalToDoubleFast(w, q, negative, out);
}

}  // namespace

bool ParseDoubleInvariant(const char* text, double* out) {
  if (!text) {
    *out = 0.0;
    return false;
  }
  // Other texts that hold no locale separator: the C-locale conversion reads them
  // as they are (it stops at any byte of 0x80 or above by itself). Only when
  // the separator's first byte follows where it stopped, or it read nothing,
  // is the translated copy needed.
  if (ParsePlainDecimal(text, out)) return true;
  char* end = const_cast<char*>(text);
  double value = PlatformParseDoubleC(text, &end);
  if (end != text && *end == 0) {
    *out = value;
    return true;
  }
  // The current locale's decimal separator (what localeconv reports, read
  // without filling its shared record).
  const char* separator = nl_langinfo(RADIXCHAR);
  if (!separator || !separator[0] || std::strcmp(separator, ".") == 0) {
    *out = end != text ? value : 0.0;
    return end != text;
  }
  // A separator can only change the reading at or after where it stopped
  // ("0x,8" is a hexadecimal fraction once the comma is a point).
  if (end != text && !std::strchr(end, separator[0])) {
    *out = value;
    return true;
  }
  return ParseTranslated(text, separator, out);
}
