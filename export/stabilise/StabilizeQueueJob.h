// LStabilizeQueueJob: a stabilisation pushed onto the export queue. Its
// worker runs RunStabilizeJob and then signals the job's completion, which
// the command that pushed it may wait for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/threads/QueuedJob.h"
#include "export/stabilise/StabilizeJob.h"

// What the pusher keeps: the result code (0 done, 1 cancelled, 2 failed)
// once the worker has finished.
class LStabilizeCompletion {
 public:
  void Finish(int32_t code);
  // True with the code once finished within waitMs.
  bool Wait(uint32_t waitMs, int32_t* code);

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  int32_t code_ = 2;
};

class LStabilizeQueueJob final : public LQueuedJob {
 public:
  LStabilizeQueueJob(LStabilizeJob job, std::shared_ptr<LStabilizeCompletion> completion)
      : job_(std::move(job)), completion_(std::move(completion)) {}
  // A job dropped unrun counts as cancelled.
  ~LStabilizeQueueJob() override;

  LJobKey* MakeKey() override { return nullptr; }
  LJobNotice* MakeStartNotice() override { return nullptr; }
  LJobNotice* MakeEndNotice() override { return nullptr; }

  LJobResult Run(LProgressSink& sink);

 private:
  LStabilizeJob job_;
  std::shared_ptr<LStabilizeCompletion> completion_;
  bool ran_ = false;
};
