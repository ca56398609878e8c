/*
 * Computes SHA-1 over streamed input and builds HMAC-SHA1 on top of it. Input collects bytes into
 * a 64-byte block and ProcessBlock folds each full one into hash. Finish pads once and closes the
 * context, after which DigestBytes can read the result; HmacSha1 runs two such contexts, one over
 * the other's digest.
 */
#include "base/digests/Sha1.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

LSha1Context::LSha1Context() {
  hash[0] = 0x67452301;
  hash[1] = 0xEFCDAB89;
  hash[2] = 0x98BADCFE;
  hash[3] = 0x10325476;
  hash[4] = 0xC3D2E1F0;
}

void LSha1Context::Input(const void* bytes, size_t n) {
  // Input after Finish, even of zero bytes, spoils the context for good, and later Finish calls
  // return false.
  if (computed || corrupted) {
    corrupted = true;
    return;
  }
  if (n == 0) return;
  uint64_t bits = (uint64_t(lengthHigh) << 32) | lengthLow;
  // Rejects lengths whose bit count would overflow 64 bits, before the state changes.
  if (n > (UINT64_MAX - bits) / 8) {
    corrupted = true;
    return;
  }
  bits += uint64_t(n) * 8;
  lengthLow = static_cast<uint32_t>(bits);
  lengthHigh = static_cast<uint32_t>(bits >> 32);

  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (n > 0) {
    size_t room = 64 - size_t(blockIndex);
    size_t take = room < n ? room : n;
    std::memcpy(block + blockIndex, p, take);
    blockIndex = static_cast<uint16_t>(blockIndex + take);
    p += take;
    n -= take;
    // Processing resets blockIndex to 0, so between calls it stays below 64 and PadMessage has
    // room for its first byte.
    if (blockIndex == 64) ProcessBlock();
  }
}

void LSha1Context::ProcessBlock() {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t)
    w[t] = (uint32_t(block[4 * t]) << 24) | (uint32_t(block[4 * t + 1]) << 16) |
           (uint32_t(block[4 * t + 2]) << 8) | block[4 * t + 3];
  // The 16 message words are stretched to 80, each mixing four earlier ones.
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3], e = hash[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      // Bits of b choose between c and d; rounds 40 to 59 instead take the majority of b, c and d.
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  hash[0] += a;
  hash[1] += b;
  hash[2] += c;
  hash[3] += d;
  hash[4] += e;
  blockIndex = 0;
}

void LSha1Context::PadMessage() {
  block[blockIndex++] = 0x80;
  // The last 8 bytes are reserved for the length. A 55-byte tail just fits with its marker; a
  // 56-byte tail brings the index to 57, so this block is zero-filled and a second one carries the
  // length.
  if (blockIndex > 56) {
    std::memset(block + blockIndex, 0, 64 - blockIndex);
    ProcessBlock();
  }
  std::memset(block + blockIndex, 0, 56 - blockIndex);
  // The length is stored most significant byte first, high word ahead of low.
  for (int i = 0; i < 4; ++i) {
    block[56 + i] = static_cast<uint8_t>(lengthHigh >> (24 - 8 * i));
    block[60 + i] = static_cast<uint8_t>(lengthLow >> (24 - 8 * i));
  }
  ProcessBlock();
}

bool LSha1Context::Finish() {
  if (corrupted) return false;
  // Calling Finish again must not pad again, or the digest would change.
  if (!computed) {
    PadMessage();
    std::memset(block, 0, sizeof block);  // no message bytes left behind
    computed = true;
  }
  return true;
}

void LSha1Context::DigestBytes(uint8_t out[20]) const {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(hash[i] >> (24 - 8 * j));
}

void HmacSha1(const void* message, size_t messageLength, const void* key, size_t keyLength,
              uint8_t out[21]) {
  uint8_t keyBlock[64] = {};
  // Keys longer than a block are replaced by their 20-byte digest; shorter ones are used as they
  // are. Either way zeros fill the rest.
  if (keyLength > 64) {
    LSha1Context keyHash;
    keyHash.Input(key, keyLength);
    keyHash.Finish();
    keyHash.DigestBytes(keyBlock);
  } else if (keyLength > 0) {
    std::memcpy(keyBlock, key, keyLength);
  }

  uint8_t pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = keyBlock[i] ^ 0x36;
  // The message is streamed after the pad, so long OAuth base strings are
  // signed whole rather than cut at a work-buffer size.
  LSha1Context inner;
  inner.Input(pad, 64);
  inner.Input(message, messageLength);
  inner.Finish();
  uint8_t innerDigest[20];
  inner.DigestBytes(innerDigest);

  for (int i = 0; i < 64; ++i) pad[i] = keyBlock[i] ^ 0x5C;
  // The second pass hashes the key under a different pad, followed by the inner digest.
  LSha1Context outer;
  outer.Input(pad, 64);
  outer.Input(innerDigest, 20);
  outer.Finish();
  outer.DigestBytes(out);
  // The digest may itself contain zero bytes, so its length is 20 regardless of this terminator.
  out[20] = 0;
}
