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


// How many characters the token takes: the decoding below consumes exactly
// these, so the target never needs more room than this.
template <typename Ch>
uint64_t TokenLength(const Ch* text, const bool* stops) {
  const Ch* p = text;
  for (;;) {
    auto u = static_cast<std::make_unsigned_t<Ch>>(*p);
    if (u >= 256 || !stops[u] || u == '+') {
      ++p;
    } else if (u == '%') {
      if (p[1] == 0) return static_cast<uint64_t>(p + 1 - text);
      if (p[2] == 0) return static_cast<uint64_t>(p + 2 - text);
      p += 3;
    } else {
      return static_cast<uint64_t>(p - text);
    }
  }
}

template <typename Ch, typename String>
uint64_t DecodeToken(String* target, const Ch* text, bool isKey) {
  const bool* stops = isKey ? kStops.key : kStops.value;
  auto stopsAt = [stops](Ch c) {
    auto u = static_cast<std::make_unsigned_t<Ch>>(c);
    return u < 256 && stops[u];
  };
  const uint64_t consumed = TokenLength(text, stops);
  // Decoding never lengthens: the input's length is all the room it needs,
  // taken at once (up to the builder limit; what lies beyond is dropped).
  uint64_t needed = target->length + consumed + 1;
  if (needed > kBuilderCapacityLimit) needed = kBuilderCapacityLimit;
  if (target->capacity < needed) target->Reserve(needed);
  uint64_t room = target->capacity ? target->capacity - 1 : 0;
  auto put = [target, room](Ch c) {
    if (target->length < room) target->data[target->length++] = c;
  };
  const Ch* p = text;
  for (;;) {
    const Ch* run = p;
    while (!stopsAt(*p)) ++p;
    if (p > run) {
      uint64_t n = static_cast<uint64_t>(p - run);
      if (target->length < room) {
        if (n > room - target->length) n = room - target->length;
        std::memcpy(target->data + target->length, run, n * sizeof(Ch));
        target->length += n;
      }
    }
    Ch c = *p;
    if (c == '+') {
      put(static_cast<Ch>(' '));
      ++p;
    } else if (c == '%') {
      if (p[1] == 0 || p[2] == 0) return consumed;
      unsigned code = HexValue(static_cast<std::make_unsigned_t<Ch>>(p[1])) * 16 +
                      HexValue(static_cast<std::make_unsigned_t<Ch>>(p[2]));
      if (code) put(static_cast<Ch>(code));
      p += 3;
    } else {
      return consumed;  // NUL, "&", or "=" in a key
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
