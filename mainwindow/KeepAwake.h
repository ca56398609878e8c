// Keeping the machine awake while exports run. Every running export holds
// a claim; the lock is taken with the first claim and released only when
// the last one goes, so a second export still running is never left to a
// sleeping machine.
#pragma once

#include <cstdint>

class LKeepAwake {
 public:
  // The lock's operations (tests put recorders in).
  using TakeProc = int (*)(const char* why);
  using ReleaseProc = void (*)(int lock);
  LKeepAwake();
  ~LKeepAwake();
  LKeepAwake(const LKeepAwake&) = delete;
  LKeepAwake& operator=(const LKeepAwake&) = delete;

  // Sets how many exports run now: the lock follows (taken above 0,
  // released at 0).
  void SetRunning(int32_t count);
  int32_t Running() const { return running_; }
  bool Held() const { return held_; }

  TakeProc take;
  ReleaseProc release;

 private:
  int32_t running_ = 0;
  bool held_ = false;
  int lock_ = -1;
};
