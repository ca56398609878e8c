#include "base/bytes/Base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kGroupsPerLine = 19;  // 76 characters

// Writes the encoding through put(char). With n bytes there are g = n / 3
// whole groups; every complete line of 19 groups is followed by CR LF, and
// the last line (possibly empty) holds the rest and the partial group.
template <typename Put>
void Encode(const uint8_t* in, size_t n, bool pad, bool lineBreaks, Put put) {
  size_t groups = n / 3;
  for (size_t i = 0; i < groups; ++i, in += 3) {
    uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
    if (lineBreaks && (i + 1) % kGroupsPerLine == 0) {
      put('\r');
      put('\n');
    }
  }
  size_t rest = n % 3;
  if (rest == 0) return;
  uint32_t v = uint32_t(in[0]) << 16;
  if (rest == 2) v |= uint32_t(in[1]) << 8;
  put(kAlphabet[v >> 18]);
  put(kAlphabet[(v >> 12) & 63]);
  if (rest == 2) put(kAlphabet[(v >> 6) & 63]);
  if (pad) {
    if (rest == 1) put('=');
    put('=');
  }
}

size_t EncodedLength(size_t n, bool pad, bool lineBreaks) {
  size_t groups = n / 3, rest = n % 3;
  size_t length = groups * 4 + (rest ? (pad ? 4 : rest + 1) : 0);
  if (lineBreaks) length += 2 * (groups / kGroupsPerLine);
  return length;
}

}  // namespace

void Base64EncodeAppend(const void* data, size_t count, LStringA* out, uint32_t options) {
  if (count == 0) return;
  bool pad = !(options & kBase64NoPadding);
  bool lineBreaks = !(options & kBase64NoLineBreaks);
  size_t needed = EncodedLength(count, pad, lineBreaks);
  if (count > SIZE_MAX / 2 || !out->Reserve(out->length + needed + 1)) return;
  char* p = out->data + out->length;
  Encode(static_cast<const uint8_t*>(data), count, pad, lineBreaks, [&p](char c) { *p++ = c; });
  out->length += needed;
  out->Terminate();
}

void Base64EncodeWide(const void* data, size_t count, LFixedStringW* target) {
  Encode(static_cast<const uint8_t*>(data), count, false, true,
         [target](char c) { target->AppendChar(static_cast<char16_t>(c)); });
}
