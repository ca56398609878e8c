/*
 * Runs a stabilisation on the queue's worker and hands its result code to the waiting side through
 * a shared completion object.
 */
#include "export/stabilise/StabilizeQueueJob.h"

#include <chrono>

void LStabilizeCompletion::Finish(int32_t code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    code_ = code;
  }
  done_.notify_all();
}

bool LStabilizeCompletion::Wait(uint32_t waitMs, int32_t* code) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate lets a Finish that came first count at once and ignores spurious wakeups.
  if (!done_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return finished_; })) return false;
  if (code) *code = code_;
  return true;
}

LStabilizeQueueJob::~LStabilizeQueueJob() {
  if (!ran_ && completion_) completion_->Finish(1);
}

LJobResult LStabilizeQueueJob::Run(LProgressSink& sink) {
  const int32_t code = RunStabilizeJob(sink, job_);
  ran_ = true;
  if (completion_) completion_->Finish(code);
  return static_cast<LJobResult>(code);
}
