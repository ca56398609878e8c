// What a job queue moves: the job base class with its key and notices, the
// owner that stores notices, the record posted to the owner's window, and
// the work function a queue runs its jobs with.
#pragma once

#include <cstdint>

#include "base/threads/JobResults.h"

class LJobKey;
class LProgressSink;
class LProject;

// A notice for the queue's owner (what it holds belongs to the job kind).
class LJobNotice {
 public:
  virtual ~LJobNotice() = default;
};

// A job: owned by the queue from Push until a worker has run it (or the
// queue dropped it), then deleted.
class LQueuedJob {
 public:
  LQueuedJob() = default;
  virtual ~LQueuedJob();
  LQueuedJob(const LQueuedJob&) = delete;
  LQueuedJob& operator=(const LQueuedJob&) = delete;

  // A new key naming the job's work, so that other threads can recognise
  // the job while it is queued or running; null when the kind has none.
  virtual LJobKey* MakeKey() = 0;
  // New notices for the owner when the job starts and when it has finished;
  // null for none.
  virtual LJobNotice* MakeStartNotice() = 0;
  virtual LJobNotice* MakeEndNotice() = 0;

 private:
  friend class LJobQueue;
  friend class PrQThread;
  LQueuedJob* next = nullptr;   // the queue's link
  LJobKey* queuedKey = nullptr;  // made when queued, handed to the worker
};

// The object that keeps the notices of a queue's jobs.
class LJobNoticeOwner {
 public:
  // Takes the notice (never null) and returns the key it is kept under.
  virtual uint64_t StoreJobNotice(LJobNotice* notice) = 0;

 protected:
  ~LJobNoticeOwner() = default;
};

enum : int32_t {
  kJobStageFinished = 0,
  kJobStageRunning = 1,
  kJobStageError = 2,  // the job's sink showed an error
};

// What a worker posts to the owner's window (24 bytes, with the queue's
// notice code): the owner looks the notice up by its key.
struct LJobNoticeRecord {
  uint64_t reserved = 0;
  int32_t stage = kJobStageFinished;
  int32_t result = 0;
  uint64_t noticeKey = 0;
};
static_assert(sizeof(LJobNoticeRecord) == 24, "the posted job notice is 24 bytes");

// One run of a job: the worker's sink, the job, the queue's job context (null
// for exports) and the worker's own empty project.
struct LJobRun {
  LProgressSink* sink;
  LQueuedJob* job;
  void* context;
  LProject* project;
};

// The work of a job kind.
using LJobWork = LJobResult (*)(const LJobRun& run);
