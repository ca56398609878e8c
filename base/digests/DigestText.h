// Digests held as 32-bit words written as hexadecimal text (SHA-1 and
// SHA-256 share it).
#pragma once

#include <cstddef>
#include <cstdint>

// Writes byteCount / 4 words as eight lower-case hex digits each, most
// significant first, one after another, then a NUL.
void WordsToHex(char* out, const uint32_t* words, size_t byteCount);
void WordsToHex(char16_t* out, const uint32_t* words, size_t byteCount);
