// Test double: a progress sink whose waits really wait (so child processes
// can be awaited through it), which records what it is shown, can cancel
// itself when a given text arrives, and can run the helper's silence clock
// on fake time (each timed wait then lasts fakeWaitMs of real time and counts
// as its full length).
#pragma once

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "platform/Event.h"

class ProcessTestSink : public LProgressSink {
 public:
  static std::atomic<uint64_t>& FakeNow() {
    static std::atomic<uint64_t> now{1000000};
    return now;
  }
  static uint64_t FakeClock() { return FakeNow().load(); }

  ProcessTestSink() : cancelEvent(PlatformCreateEvent(true, false)) {}
  ~ProcessTestSink() { PlatformCloseHandle(cancelEvent); }

  bool fakeTime = false;
  uint32_t fakeWaitMs = 1;
  std::u16string cancelOnText;
  std::vector<double> progress;
  std::vector<std::pair<std::u16string, int32_t>> texts;
  std::vector<std::u16string> errors;
  int indeterminate = 0;
  int determinate = 0;

  void Cancel() { PlatformSetEvent(cancelEvent); }
  bool IsCancelled() override { return PlatformIsEventSet(cancelEvent); }
  LWaitResult WaitMs(uint32_t ms) override { return Wait(nullptr, 0, ms, false); }
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override { return Wait(&handle.handle, 1, ms, true); }
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override {
    return Wait(set->handles, set->count, ms, true);
  }
  void ShowError(const char16_t* text) override { errors.emplace_back(text); }
  void SetText(const char16_t* text, int32_t line) override {
    texts.emplace_back(text, line);
    if (!cancelOnText.empty() && cancelOnText == text) Cancel();
  }
  void SetProgress(double fraction) override { progress.push_back(fraction); }
  void SetIndeterminate() override { ++indeterminate; }
  void SetDeterminate() override { ++determinate; }

 private:
  LWaitResult Wait(const PlatformHandle* handles, uint32_t count, uint32_t ms, bool forHandles) {
    PlatformHandle set[65];
    set[0] = cancelEvent;
    for (uint32_t i = 0; i < count; ++i) set[i + 1] = handles[i];
    uint32_t real = fakeTime && ms != kWaitInfinite ? std::min<uint32_t>(ms, fakeWaitMs) : ms;
    uint32_t r = PlatformWaitForHandles(set, count + 1, real);
    if (r == kPlatformWaitObject0) return LWaitResult::kCancelled;
    if (r > kPlatformWaitObject0 && r <= count) return LWaitResult::kSignalled;
    if (fakeTime) FakeNow() += ms;
    return forHandles ? LWaitResult::kTimedOut : LWaitResult::kSignalled;
  }

  PlatformHandle cancelEvent;
};
