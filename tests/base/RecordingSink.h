// Test double: a progress sink that records the display calls it gets and
// whose waits answer from a script, so forwarders can be checked exactly.
#pragma once

#include <string>
#include <vector>

#include "base/threads/ProgressSink.h"

class RecordingSink : public LProgressSink {
 public:
  bool cancelled = false;
  LWaitResult waitAnswer = LWaitResult::kSignalled;
  std::vector<uint32_t> waitTimes;  // the ms argument of every timed wait
  std::vector<std::u16string> errors;
  std::vector<std::pair<std::u16string, int32_t>> texts;
  std::vector<double> progress;
  int indeterminate = 0;
  int determinate = 0;

  bool IsCancelled() override { return cancelled; }
  LWaitResult WaitMs(uint32_t ms) override {
    waitTimes.push_back(ms);
    return waitAnswer;
  }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t ms) override { return WaitMs(ms); }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t ms) override { return WaitMs(ms); }
  void ShowError(const char16_t* text) override { errors.emplace_back(text); }
  void SetText(const char16_t* text, int32_t line) override { texts.emplace_back(text, line); }
  void SetProgress(double fraction) override { progress.push_back(fraction); }
  void SetIndeterminate() override { ++indeterminate; }
  void SetDeterminate() override { ++determinate; }
};
