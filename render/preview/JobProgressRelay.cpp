/*
 * Lets a running job wait and report through its worker's sink while the job's own cancel event is
 * watched as well. The waits include that event in what the worker's sink waits on, and their
 * outcome passes through one check that turns either kind of cancel into the same answer. Errors
 * and results are written into the shared status record, which is then posted to the window as a
 * copy.
 */
#include "render/preview/JobProgressRelay.h"

#include <algorithm>

#include "base/threads/QueuedNotify.h"
#include "platform/Event.h"

LJobProgressRelay::LJobProgressRelay(LProgressSink* worker, LJobStatusRecord* status, const PlatformTarget* window,
                                     LJobNoticeOwner* results, uint32_t messageCode, PlatformHandle cancelEvent)
    : worker(worker), status(status), window(window), results(results), messageCode(messageCode),
      cancelEvent(cancelEvent) {}

bool LJobProgressRelay::IsCancelled() {
  return worker->IsCancelled() || (cancelEvent && PlatformIsEventSet(cancelEvent));
}

LWaitResult LJobProgressRelay::Mapped(LWaitResult r) {
  // The cancel event firing is a cancel, not the caller's handle.
  if (r == LWaitResult::kCancelled || IsCancelled()) return LWaitResult::kCancelled;
  return r;
}

LWaitResult LJobProgressRelay::WaitMs(uint32_t ms) {
  LWaitResult r = Mapped(worker->WaitForHandle(cancelEvent, ms));
  // An outcome other than a cancel, a timeout included, comes back as kSignalled, so a plain sleep
  // has only two answers.
  return r == LWaitResult::kCancelled ? r : LWaitResult(LWaitResult::kSignalled);
}

LWaitResult LJobProgressRelay::WaitForHandle(LWaitHandle handle, uint32_t ms) {
  LHandleSet set;
  set.Add(cancelEvent);
  set.Add(handle.handle);
  return Mapped(worker->WaitForHandles(&set, ms));
}

LWaitResult LJobProgressRelay::WaitForHandles(LHandleSet* callers, uint32_t ms) {
  LHandleSet set;
  set.Add(cancelEvent);
  // A null set counts as no handles, and of 70 handles the last 8 are left out.
  const uint32_t n = callers ? std::min(callers->count, kRelayMaxWaitHandles) : 0;
  for (uint32_t i = 0; i < n; ++i) set.Add(callers->handles[i]);
  return Mapped(worker->WaitForHandles(&set, ms));
}

void LJobProgressRelay::ShowError(const char16_t* text) {
  int i = 0;
  for (; text && text[i] && i < kJobErrorChars - 1; ++i) error[i] = text[i];
  error[i] = 0;
  if (status) status->status = kJobStatusFailed;
  PostStatus();
}

void LJobProgressRelay::PostStatus() {
  if (!status || !window || !*window) return;
  const LJobStatusRecord copy = *status;
  PostNotifyBlock(*window, messageCode, &copy, sizeof copy);
}

void PostJobResult(LJobProgressRelay& relay, LJobNotice* result) {
  if (relay.status) relay.status->status = kJobStatusDone;
  const uint64_t id = relay.results && result ? relay.results->StoreJobNotice(result) : 0;
  // Without a store there is no one to take the result over, so it is deleted here and the posted
  // id is 0.
  if (!relay.results) delete result;
  if (relay.status) relay.status->value = id;
  relay.PostStatus();
}

// The unsigned subtraction lets one comparison cover both ends: 0 becomes 4294967295 and fails, 56
// becomes 55 and passes.
bool IsValidTransitionType(int32_t id) { return static_cast<uint32_t>(id) - 1 <= 55 && id != 36; }
