// Test double for the file code: the recording sink, cancelling on cue.
#pragma once

#include "RecordingSink.h"

// Answers IsCancelled with true from the cancelAt-th question on (0: never).
class FileTestSink : public RecordingSink {
 public:
  int cancelAt = 0;
  int questions = 0;

  bool IsCancelled() override { return cancelled || (cancelAt > 0 && ++questions >= cancelAt); }
};
