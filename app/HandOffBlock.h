// The block a second start hands its command line over in: a 32-bit count
// (at most 128, the program path included) and 128 slots of 260 UTF-16
// characters (each argument cut at 259); when argument 1 has 260 characters
// or more, a tail of 4096 characters carries it whole (up to 4095).
// All numbers little-endian, all text UTF-16LE. What arrives from another
// process is untrusted: the receiver checks sizes and count before use.
#pragma once

#include <cstdint>

inline constexpr int32_t kHandOffMaxArguments = 128;
inline constexpr uint32_t kHandOffSlotChars = 260;
inline constexpr uint32_t kHandOffTailChars = 4096;
inline constexpr uint64_t kHandOffShortBlockSize = 4 + 128 * 260 * 2;              // 66564
inline constexpr uint64_t kHandOffLongBlockSize = kHandOffShortBlockSize + 4096 * 2;  // 74756

// The block for an argument list (argument 0 is the program path); null
// when memory ran out (counted and reported). Free with CheckedFree.
uint8_t* BuildHandOffBlock(int32_t count, const char16_t* const* arguments, uint64_t* size);

// What the receiver keeps: an owned array of owned strings (260 characters,
// or 4096 for string 1 of a long block).
struct LHandOffArguments {
  int32_t count = 0;
  char16_t** strings = nullptr;
};

// Checks and copies a received block: size exactly one of the two forms,
// count 1 to 128 (2 to 128 for the long form); every string is terminated
// within its slot whatever the block holds. False (nothing allocated)
// when refused or memory ran out.
bool ParseHandOffBlock(const void* data, uint64_t size, LHandOffArguments* out);
// Frees the strings and the array; null members are fine.
void FreeHandOffArguments(LHandOffArguments* arguments);
