#include "base/text/UrlDecode.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>


namespace {

// Characters that end a run of plain text: NUL, "%", "&", "+", "=".
struct LStopTable {
  bool key[256] = {};
  bool value[256] = {};
  constexpr LStopTable() {
    for (unsigned char c : {'\0', '%', '&', '+'}) key[c] = value[c] = true;
    key[static_cast<unsigned char>('=')] = true;
  }
};
constexpr LStopTable kStops;

inline unsigned HexValue(unsigned c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}


template <typename Ch, typename String>
uint64_t DecodeToken(String* target, const Ch* text, bool isKey) {
  const bool* stops = isKey ? kStops.key : kStops.value;
  auto stopsAt = [stops](Ch c) {
    auto u = static_cast<std::make_unsigned_t<Ch>>(c);
    return u < 256 && stops[u];
  };
  // Characters go straight into the buffer while it has room; the builder
  // appends take over (and grow it by their rule) when it has not.
  auto put = [target](Ch c) {
    if (target->length + 1 < target->capacity)
      target->data[target->length++] = c;
    else
      target->AppendChar(c);
  };
  const Ch* p = text;
  for (;;) {
    const Ch* run = p;
    while (!stopsAt(*p)) ++p;
    if (p > run) {
      uint64_t n = static_cast<uint64_t>(p - run);
      if (target->length + n + 1 < target->capacity) {
        std::memcpy(target->data + target->length, run, n * sizeof(Ch));
        target->length += n;
      } else {
        target->AppendN(run, n);
      }
    }
    Ch c = *p;
    if (c == '+') {
      put(static_cast<Ch>(' '));
      ++p;
    } else if (c == '%') {
      if (p[1] == 0) return static_cast<uint64_t>(p + 1 - text);
      if (p[2] == 0) return static_cast<uint64_t>(p + 2 - text);
      unsigned code = HexValue(static_cast<std::make_unsigned_t<Ch>>(p[1])) * 16 +
                      HexValue(static_cast<std::make_unsigned_t<Ch>>(p[2]));
      if (code) put(static_cast<Ch>(code));
      p += 3;
    } else {
      return static_cast<uint64_t>(p - text);  // NUL, "&", or "=" in a key
    }
  }
}

}  // namespace

uint64_t UrlDecodeKey(LStringA* target, const char* text) { return DecodeToken(target, text, true); }
uint64_t UrlDecodeValue(LStringA* target, const char* text) {
  return DecodeToken(target, text, false);
}
uint64_t UrlDecodeKeyW(LStringW* target, const char16_t* text) {
  return DecodeToken(target, text, true);
}
uint64_t UrlDecodeValueW(LStringW* target, const char16_t* text) {
  return DecodeToken(target, text, false);
}
