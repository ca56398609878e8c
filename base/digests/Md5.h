// MD5 (RFC 1321) over byte messages, rendered as lower-case hexadecimal
// text: the check value that lets a reader recognise the same embedded picture.
#pragma once

#include <cstdint>

// The hashing state; lives on the caller's stack. A digest starts from a
// freshly constructed record: FinalHex does not reset it.
struct LMd5 {
  uint8_t block[64];
  uint32_t lengthLow = 0;  // message length in bits
  uint32_t lengthHigh = 0;
  uint32_t a = 0x67452301;
  uint32_t b = 0xEFCDAB89;
  uint32_t c = 0x98BADCFE;
  uint32_t d = 0x10325476;

  // Adds bytes to the message.
  void Update(const void* bytes, uint32_t length);
  // Pads the message, processes the last block or blocks and writes the 16
  // digest bytes (A, B, C, D, each least significant byte first) as 32
  // lower-case hex digits and a NUL into 33 characters.
  void FinalHex(char16_t* out);
  // The compression function on one 64-byte block.
  void Transform(const uint8_t* bytes);
};
