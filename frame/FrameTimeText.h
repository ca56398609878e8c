// Frame times as short text for logs and messages: "h:mm:ss.t".
#pragma once

#include <cstdint>

// The longest text, the terminator included.
inline constexpr int kMsTimeTextCapacity = 23;

// Writes ms as hours (not padded, never wrapped), two-digit minutes and
// seconds and one digit of tenths; the rest of the milliseconds is dropped,
// not rounded. A negative time gets a '-' before its magnitude. out holds at
// least kMsTimeTextCapacity characters.
void FormatMsTime(const int64_t* ms, char16_t* out);
