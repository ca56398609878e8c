/*
 * Offers a 32-bit millisecond clock that wraps, and intervals measured on it.
 */
#include "audio/ElapsedTime.h"

#include <chrono>

int32_t MonotonicMs32() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<int32_t>(static_cast<uint32_t>(ms.count()));
}

uint32_t ElapsedMsSince(const int32_t* start) {
  // Unsigned subtraction survives one wrap: from 0xFFFFFFF0 to 0x10 is 32.
  return static_cast<uint32_t>(MonotonicMs32()) - static_cast<uint32_t>(*start);
}
