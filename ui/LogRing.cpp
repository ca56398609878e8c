/*
 * Appends a line to a shared ring, overwriting the oldest once full, then has the window repaint.
 */
#include "ui/LogRing.h"

#include "platform/WindowPaint.h"

void LogRingAdd(LLogRing* log, const char16_t* time, const char16_t* message, uint8_t level) {
  if (!log) return;
  PlatformWindow window;
  {
    std::lock_guard<std::mutex> hold(log->lock);
    if (log->newest < 0) {
      log->newest = 0;
    } else {
      log->newest = (log->newest + 1) % kLogRingSize;
      // True only when the ring was full: the 129th line wraps newest from 127 to 0, and oldest
      // moves to 1.
      if (log->newest == log->oldest) {
        int32_t next = (log->oldest + 1) % kLogRingSize;
        if (log->view == log->oldest) log->view = next;
        log->oldest = next;
      }
    }
    LLogRingEntry& entry = log->entries[log->newest];
    size_t n = 0;
    for (; time && time[n] && n < 15; ++n) entry.time[n] = time[n];
    entry.time[n] = 0;
    entry.message = message ? message : u"";
    entry.level = level;
    // Copied under the lock for use after its release.
    window = log->window;
  }
  if (window) PlatformInvalidateRect(window, nullptr, false);
}
