/*
 * Reads leading decimal digits through one template shared by both character widths, each wrapper
 * supplying its own ceiling.
 */
#include "base/text/UnsignedParse.h"

#include <type_traits>

namespace {

template <typename Ch>
uint64_t ParseSaturating(const Ch* text, uint64_t maximum) {
  if (!text) return 0;
  using U = std::make_unsigned_t<Ch>;
  while (*text && static_cast<U>(*text) <= 0x20) ++text;
  if (*text == '-') return 0;
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    uint64_t digit = static_cast<uint64_t>(*text - '0');
    // Tests value * 10 + digit > maximum without overflowing: for maximum 4294967295, after
    // 429496729 a 5 still fits and a 6 saturates.
    if (value > (maximum - digit) / 10) {
      // Too large: the rest of the digits cannot bring it back.
      return maximum;
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

uint64_t ParseUInt64W(const char16_t* text) { return ParseSaturating(text, UINT64_MAX); }
uint32_t ParseUInt32A(const char* text) { return static_cast<uint32_t>(ParseSaturating(text, UINT32_MAX)); }
