// Milliseconds since a stored start on the monotonic clock, kept in 32 bits
// as the capture and analysis code stores its start times.
#pragma once

#include <cstdint>

// The clock now, in milliseconds truncated to 32 bits.
int32_t MonotonicMs32();
// MonotonicMs32() - *start, as an unsigned 32-bit difference (correct across
// the wrap of the 32-bit value).
uint32_t ElapsedMsSince(const int32_t* start);
