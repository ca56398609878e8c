// The job slot of a progress window: the window calls RunJob once after it
// opens, with its own embedded sink, while it shows progress and offers
// cancelling. Whoever made the window reads the job's result after it closes.
#pragma once

#include "base/threads/JobResults.h"
#include "base/threads/RunOnWorker.h"

class LProgressSink;

class LProgressJob {
 public:
  virtual ~LProgressJob() = default;
  // Does the work through the sink; true when the job ran.
  virtual bool RunJob(LProgressSink* sink) = 0;

  // Failed until the job has run.
  LJobResult result = LJobResult::kFailed;
};

// The form the small jobs share: one work function called with the window's
// sink and the argument the job was made with. Whatever the work reports
// (done, cancelled, failed) is kept in result; the slot itself answers true.
class LWorkProgressJob final : public LProgressJob {
 public:
  LWorkProgressJob(LWorkFunction work, void* argument) : work_(work), argument_(argument) {}
  bool RunJob(LProgressSink* sink) override;

 private:
  LWorkFunction work_;
  void* argument_;
};
