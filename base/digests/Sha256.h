// SHA-256 (FIPS 180-4) over byte messages, and the lower-case hexadecimal
// digest text that project checksums and change tests compare.
#pragma once

#include <cstddef>
#include <cstdint>

// The hashing state; lives on the caller's stack.
struct LSha256 {
  uint32_t hash[8];
  const uint32_t* roundConstants;  // the standard table, referenced
  uint32_t lengthLow = 0;          // message length in bytes
  uint32_t lengthHigh = 0;
  uint8_t block[64];
  uint32_t blockLength = 0;
  bool computed = false;   // padding added, digest final
  bool corrupted = false;  // the message passed 2^61 bytes

  LSha256();

  // Adds bytes to the message; false once computed or corrupted.
  bool Update(const void* bytes, size_t count);
  // One compression step over 64 bytes.
  void ProcessBlock(const uint8_t* bytes);
  // Pads and finishes; afterwards hash[] is the digest (all zero when the
  // state was corrupted). Further calls do nothing.
  void Finish();
  // The digest as 32 bytes, most significant first (call after Finish).
  void DigestBytes(uint8_t out[32]) const;
};

// Hashes the text's bytes (NUL excluded) and writes 64 lower-case hex
// characters and a NUL into an array of at least 65 elements.
void Sha256HexA(const char* text, char* out);
void Sha256HexW(const char* text, char16_t* out);

// Whether the CPU's SHA instructions are used; tests force the portable
// code so both paths stay checked.
bool Sha256UsesCpuExtensions();
void Sha256ForcePortableForTesting(bool portable);
