#include "mainwindow/KeepAwake.h"

#include "platform/SleepInhibitor.h"

LKeepAwake::LKeepAwake() : take(PlatformTakeSleepInhibitor), release(PlatformReleaseSleepInhibitor) {}

LKeepAwake::~LKeepAwake() { SetRunning(0); }

void LKeepAwake::SetRunning(int32_t count) {
  running_ = count < 0 ? 0 : count;
  if (running_ > 0 && !held_) {
    lock_ = take("Exporting videos");
    held_ = true;  // tried once per run of exports, also when logind is absent
  } else if (running_ == 0 && held_) {
    release(lock_);
    lock_ = -1;
    held_ = false;
  }
}
