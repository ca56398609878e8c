// LJobProgressRelay: the progress sink a job-queue worker hands to the job
// it runs. The job can be cancelled by the worker (its stop) or by its own
// cancel event; errors and results go back to the window of the queue's
// owner as posted status records.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "base/threads/QueuedJob.h"
#include "platform/MessageQueue.h"

enum : int32_t {
  kJobStatusFailed = 2,
  kJobStatusDone = 3,
};

// The worker's status record; what is posted is a copy (24 bytes).
struct LJobStatusRecord {
  uint64_t header = 0;
  int32_t status = 0;
  int32_t reserved = 0;
  uint64_t value = 0;  // the result id
};
static_assert(sizeof(LJobStatusRecord) == 24, "the posted status record is 24 bytes");

inline constexpr int kJobErrorChars = 260;
// The caller's handles a wait takes beside the cancel event.
inline constexpr uint32_t kRelayMaxWaitHandles = 62;

class LJobProgressRelay final : public LProgressSink {
 public:
  // All borrowed: the worker's sink and its status record, the variable
  // holding the owner's window, the store of result objects, and the job's
  // cancel event (manual reset).
  LJobProgressRelay(LProgressSink* worker, LJobStatusRecord* status, const PlatformTarget* window,
                    LJobNoticeOwner* results, uint32_t messageCode, PlatformHandle cancelEvent);
  ~LJobProgressRelay() = default;

  bool IsCancelled() override;
  // Each wait returns 1 as soon as the job is cancelled either way.
  LWaitResult WaitMs(uint32_t ms) override;
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
  // The cancel event and the first 62 of the caller's handles.
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;
  // Keeps at most 259 characters, marks the job failed and posts the record.
  void ShowError(const char16_t* text) override;
  void SetText(const char16_t*, int32_t) override {}
  void SetProgress(double) override {}
  void SetIndeterminate() override {}
  void SetDeterminate() override {}

  const char16_t* ErrorText() const { return error; }

 private:
  friend void PostJobResult(LJobProgressRelay& relay, LJobNotice* result);
  void PostStatus();
  LWaitResult Mapped(LWaitResult r);

  LProgressSink* worker;
  LJobStatusRecord* status;
  const PlatformTarget* window;
  LJobNoticeOwner* results;
  uint32_t messageCode;
  PlatformHandle cancelEvent;
  char16_t error[kJobErrorChars] = {};
};

// The job finished with a result: stored by the owner under a new id, which
// the posted record carries (status 3).
void PostJobResult(LJobProgressRelay& relay, LJobNotice* result);

// Transition type ids a project may hold: 1 to 56 except 36.
bool IsValidTransitionType(int32_t id);
