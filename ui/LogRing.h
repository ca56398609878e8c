// The ring of recent lines the log window shows: 128 entries, the oldest
// overwritten once full. Any thread may add a line; the window repaints on
// its own thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Window.h"

inline constexpr int32_t kLogRingSize = 128;

struct LLogRingEntry {
  char16_t time[16] = {};  // at most 15 characters and a terminator
  std::u16string message;
  uint8_t level = 0;
};

struct LLogRing {
  LLogRingEntry entries[kLogRingSize];
  int32_t oldest = 0;
  int32_t newest = -1;  // -1 while empty
  int32_t view = 0;     // the view's index into the ring
  std::mutex lock;
  PlatformWindow window = 0;  // the window that shows the ring
};

// Adds the line under the ring's lock; the view's index follows the oldest
// line when that is overwritten. The window is then invalidated without
// erasing, outside the lock.
void LogRingAdd(LLogRing* log, const char16_t* time, const char16_t* message, uint8_t level);
