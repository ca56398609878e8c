// Conversions run on detached threads: the caller waits through its own sink,
// but a cancel returns at once and leaves the conversion to notice its stop
// event, finish and delete itself in the background.
#pragma once

#include <cstdint>

#include "base/threads/JobResults.h"

class LProgressSink;
class LThreadList;

// One conversion with its own copy of what it converts (the export layer
// fills it in); deleted with the thread that ran it.
class LConversionTask {
 public:
  virtual ~LConversionTask() = default;
  // The sink offers cancel and waits only.
  virtual LJobResult Run(LProgressSink* sink) = 0;
};

// Takes the task and runs it on a detached thread of the list (whose StopAll
// at exit stops conversions still running). Returns the task's result;
// cancelled at once when the caller's sink was cancelled (the thread's stop
// event tells the task); failed when nothing could be started.
LJobResult RunDetachedConversion(LProgressSink* sink, LThreadList* list, LConversionTask* task);
