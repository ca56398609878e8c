/*
 * Collects six bits per alphabet character and emits three bytes whenever four characters are in.
 */
#include "base/bytes/Base64Decode.h"

namespace {

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out) {
  out->clear();
  if (!text) return;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < length && text[i]; ++i) {
    int value = Base64Value(static_cast<unsigned char>(text[i]));
    // Skipped characters leave count alone, so a group may continue across a line break.
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out->push_back(static_cast<uint8_t>(bits >> 16));
      out->push_back(static_cast<uint8_t>(bits >> 8));
      out->push_back(static_cast<uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // Two characters carry one byte, three carry two.
  if (count == 2) {
    // Of 12 bits the low 4 are filler: "TQ" is 19 and 16, making 1232, and 1232 >> 4 is 77, 'M'.
    out->push_back(static_cast<uint8_t>(bits >> 4));
  } else if (count == 3) {
    // Of 18 bits the low 2 are dropped.
    out->push_back(static_cast<uint8_t>(bits >> 10));
    out->push_back(static_cast<uint8_t>(bits >> 2));
  }
}
