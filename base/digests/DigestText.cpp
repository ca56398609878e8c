/*
 * Writes 32-bit words as hex digits through one template for narrow and wide text. Shifting values
 * keeps the result independent of machine byte order.
 */
#include "base/digests/DigestText.h"

namespace {

template <typename Ch>
void WriteWordsHex(Ch* out, const uint32_t* words, size_t byteCount) {
  static const char kDigits[] = "0123456789abcdef";
  // A 20-byte digest gives 5 words, 40 digits.
  for (size_t i = 0; i < byteCount / 4; ++i)
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = static_cast<Ch>(kDigits[(words[i] >> shift) & 15]);
  *out = 0;
}

}  // namespace

void WordsToHex(char* out, const uint32_t* words, size_t byteCount) {
  WriteWordsHex(out, words, byteCount);
}

void WordsToHex(char16_t* out, const uint32_t* words, size_t byteCount) {
  WriteWordsHex(out, words, byteCount);
}
