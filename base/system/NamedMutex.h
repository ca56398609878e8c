// LNamedMutex: a mutex shared by every process of the user under a name
// (platform/NamedMutex.h), taken with a time-out or until a sink cancels.
// A mutex whose last holder died holding it is taken as "abandoned".
#pragma once

#include <cstdint>

class LProgressSink;

class LNamedMutex {
 public:
  char16_t name[260] = {};
  int handle = -1;  // the lock descriptor while held, else -1
  bool abandoned = false;  // the last Acquire found the mutex abandoned

  // The name is kept up to 259 characters.
  explicit LNamedMutex(const char16_t* mutexName);
  // Releases the mutex when it is still held.
  ~LNamedMutex();
  LNamedMutex(const LNamedMutex&) = delete;
  LNamedMutex& operator=(const LNamedMutex&) = delete;

  // Opens the mutex, retrying every 50 ms while access is denied, then
  // waits for it with what is left of timeoutMs (kWaitInfinite: no limit).
  // True when held (also when abandoned); false on time-out or any other
  // failure.
  bool Acquire(uint32_t timeoutMs);
  // Tries in slices of 300 ms until the mutex is held (true) or the sink's
  // IsCancelled, asked after each slice, answers true (false).
  bool AcquireCancellable(LProgressSink* sink);
  // Releases a held mutex; nothing when not held.
  void Release();
  bool IsHeld() const { return handle >= 0; }
};
