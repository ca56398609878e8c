// Test double for the file code: a progress sink that records texts and
// progress and cancels on cue.
#pragma once

#include <string>
#include <vector>

#include "base/ProgressSink.h"

// Records texts and progress; answers IsCancelled with true from the
// cancelAt-th question on (0: never).
class FileTestSink : public LProgressSink {
 public:
  int cancelAt = 0;
  int questions = 0;
  std::vector<std::pair<std::u16string, int32_t>> texts;
  std::vector<double> progress;
  int indeterminate = 0;

  bool IsCancelled() override { return cancelAt > 0 && ++questions >= cancelAt; }
  LWaitResult WaitMs(uint32_t) override { return 0; }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t) override { return 0; }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return 0; }
  void SetText(const char16_t* text, int32_t line) override { texts.emplace_back(text, line); }
  void SetProgress(double fraction) override { progress.push_back(fraction); }
  void SetIndeterminate() override { ++indeterminate; }
};

