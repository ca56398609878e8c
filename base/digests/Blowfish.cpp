/*
 * Runs the Blowfish rounds over two 32-bit halves and builds the key-dependent tables they read.
 * Setting a key restores the initial tables, mixes the key into the P-array, then replaces P and
 * the S-boxes with the cipher's own output. A state must have been keyed before blocks are
 * processed.
 */
#include "base/digests/Blowfish.h"

#include <cstring>

#include "base/digests/BlowfishTables.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Strings.h"

namespace {

inline uint32_t F(const LBlowfishState* st, uint32_t x) {
  return ((st->s[0][x >> 24] + st->s[1][(x >> 16) & 255]) ^ st->s[2][(x >> 8) & 255]) +
         st->s[3][x & 255];
}

}  // namespace

void BlowfishEncryptBlock(const LBlowfishState* state, uint32_t* left, uint32_t* right) {
  uint32_t l = *left, r = *right;
  for (int i = 0; i < 16; i += 2) {
    l ^= state->p[i];
    r ^= F(state, l);
    r ^= state->p[i + 1];
    l ^= F(state, r);
  }
  // The loop does two rounds per pass without swapping halves; the exchange happens once, when
  // they are stored back crosswise.
  l ^= state->p[16];
  r ^= state->p[17];
  *left = r;
  *right = l;
}

void BlowfishDecryptBlock(const LBlowfishState* state, uint32_t* left, uint32_t* right) {
  uint32_t l = *left, r = *right;
  // Deciphering is the same network with the P-array taken from 17 down to 0.
  for (int i = 17; i > 1; i -= 2) {
    l ^= state->p[i];
    r ^= F(state, l);
    r ^= state->p[i - 1];
    l ^= F(state, r);
  }
  l ^= state->p[1];
  r ^= state->p[0];
  *left = r;
  *right = l;
}

void BlowfishSetKeyBytes(LBlowfishState* state, const uint8_t* key, size_t n) {
  if (n == 0) return;
  std::memcpy(state->p, kBlowfishInitialP, sizeof state->p);
  std::memcpy(state->s, kBlowfishInitialS, sizeof state->s);
  size_t at = 0;
  for (int i = 0; i < 18; ++i) {
    uint32_t word = 0;
    for (int j = 0; j < 4; ++j) {
      // A 3-byte key fills the first word with bytes 0, 1, 2, 0, and the second starts at byte 1.
      word = (word << 8) | key[at];
      at = (at + 1) % n;
    }
    state->p[i] ^= word;
  }
  // The halves carry over from one call to the next, through P and then all four boxes, so the
  // order of replacement matters.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    BlowfishEncryptBlock(state, &l, &r);
    state->p[i] = l;
    state->p[i + 1] = r;
  }
  for (int box = 0; box < 4; ++box)
    for (int i = 0; i < 256; i += 2) {
      BlowfishEncryptBlock(state, &l, &r);
      state->s[box][i] = l;
      state->s[box][i + 1] = r;
    }
}

void BlowfishSetKey(LBlowfishState* state, const char16_t* key) {
  if (!key || !*key) return;
  char bytes[260];
  WideToUtf8N(bytes, key, sizeof bytes);
  // The cycle length is the key's length in UTF-16 units, as keys were made;
  // it never runs past the bytes actually converted.
  size_t units = StrLenW(key);
  size_t converted = std::strlen(bytes);
  size_t n = units < converted ? units : converted;
  BlowfishSetKeyBytes(state, reinterpret_cast<const uint8_t*>(bytes), n);
}
