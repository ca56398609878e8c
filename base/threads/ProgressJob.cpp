#include "base/threads/ProgressJob.h"

bool LWorkProgressJob::RunJob(LProgressSink* sink) {
  // Failed unless the work says otherwise, also when it stores nothing.
  result = LJobResult::kFailed;
  if (work_) work_(&result, sink, argument_);
  return true;
}
