// SHA-1 (FIPS 180) for the disc identifiers of the CD lookup, and the
// digest under HMAC-SHA1 request signing.
#pragma once

#include <cstddef>
#include <cstdint>

class LSha1Context {
 public:
  uint32_t hash[5];
  uint32_t lengthLow = 0;  // message length in bits
  uint32_t lengthHigh = 0;
  uint8_t block[64];
  uint16_t blockIndex = 0;
  bool computed = false;
  bool corrupted = false;

  LSha1Context();

  // Adds bytes. Input after the digest was computed, or into a corrupted
  // context, marks it corrupted and is ignored; so does a message past
  // 2^64 - 1 bits.
  void Input(const void* bytes, size_t n);
  // Appends 0x80, zeros and the big-endian bit length, and processes the
  // last block or blocks.
  void PadMessage();
  // The compression function on the 64 bytes in block[].
  void ProcessBlock();

  // Pads once and marks the digest computed; hash[] then holds it. False
  // when the context is corrupted.
  bool Finish();
  // The 20 digest bytes in network order (after Finish).
  void DigestBytes(uint8_t out[20]) const;
};

// HMAC (RFC 2104) with SHA-1 over the whole message. out receives the 20
// digest bytes in network order followed by a zero byte.
void HmacSha1(const void* message, size_t messageLength, const void* key, size_t keyLength,
              uint8_t out[21]);
