// The Blowfish block cipher (16 rounds), used to read enciphered dictation
// audio. Callers choose the byte order of the halves, chaining and padding.
#pragma once

#include <cstddef>
#include <cstdint>

// The P-array followed by the four S-boxes: one block of 1042 words.
struct LBlowfishState {
  uint32_t p[18];
  uint32_t s[4][256];
};

// The key schedule from a wide key: its UTF-8 bytes (at most 259) taken
// cyclically modulo the key's length in UTF-16 units. An empty key leaves
// the state untouched.
void BlowfishSetKey(LBlowfishState* state, const char16_t* key);
// The schedule over key bytes taken cyclically modulo n (n > 0).
void BlowfishSetKeyBytes(LBlowfishState* state, const uint8_t* key, size_t n);

// Encipher or decipher one 64-bit block, held as two halves, in place.
void BlowfishEncryptBlock(const LBlowfishState* state, uint32_t* left, uint32_t* right);
void BlowfishDecryptBlock(const LBlowfishState* state, uint32_t* left, uint32_t* right);
