/*
 * Supplies the shared parts of progress sinks: unlimited waits built on the timed ones, display
 * reports that do nothing by default, and forwarders that pass calls to an inner sink. A stage
 * given an LSubProgressSink reports as if it were a whole task, while its text and fraction are
 * shifted into the owner's.
 */
#include "base/threads/ProgressSink.h"

bool LHandleSet::Add(PlatformHandle handle) {
  // Stopping at 63 keeps the last slot free for the sink's own cancel event during a wait.
  if (count >= kMaxCallerHandles) return false;
  handles[count++] = handle;
  return true;
}

void LProgressSink::WaitUntilCancelled() { (void)WaitMs(kWaitInfinite); }

LWaitResult LProgressSink::WaitForHandleNoTimeout(LWaitHandle handle) {
  return WaitForHandle(handle, kWaitInfinite);
}

LWaitResult LProgressSink::WaitForHandlesNoTimeout(LHandleSet* set) {
  return WaitForHandles(set, kWaitInfinite);
}

void LProgressSink::ShowError(const char16_t*) {}
void LProgressSink::SetText(const char16_t*, int32_t) {}
void LProgressSink::SetProgress(double) {}
void LProgressSink::SetIndeterminate() {}
void LProgressSink::SetDeterminate() {}

bool LForwardingProgressSink::IsCancelled() { return inner->IsCancelled(); }
LWaitResult LForwardingProgressSink::WaitMs(uint32_t ms) { return inner->WaitMs(ms); }
LWaitResult LForwardingProgressSink::WaitForHandle(LWaitHandle handle, uint32_t ms) {
  return inner->WaitForHandle(handle, ms);
}
LWaitResult LForwardingProgressSink::WaitForHandles(LHandleSet* set, uint32_t ms) {
  return inner->WaitForHandles(set, ms);
}
// The convenience waits are forwarded too, and not left to the base versions, so that an inner
// sink's own overrides of them are used.
void LForwardingProgressSink::WaitUntilCancelled() { inner->WaitUntilCancelled(); }
LWaitResult LForwardingProgressSink::WaitForHandleNoTimeout(LWaitHandle handle) {
  return inner->WaitForHandleNoTimeout(handle);
}
LWaitResult LForwardingProgressSink::WaitForHandlesNoTimeout(LHandleSet* set) {
  return inner->WaitForHandlesNoTimeout(set);
}
void LForwardingProgressSink::ShowError(const char16_t* text) { inner->ShowError(text); }
void LForwardingProgressSink::SetText(const char16_t* text, int32_t line) {
  inner->SetText(text, line);
}
void LForwardingProgressSink::SetProgress(double fraction) { inner->SetProgress(fraction); }
void LForwardingProgressSink::SetIndeterminate() { inner->SetIndeterminate(); }
void LForwardingProgressSink::SetDeterminate() { inner->SetDeterminate(); }

void LSubProgressSink::SetText(const char16_t* text, int32_t line) {
  inner->SetText(text, line + 1);
}

void LSubProgressSink::SetProgress(double fraction) {
  // With offset 0.5 and scale 0.25, a stage running from 0 to 1 moves the bar from 0.5 to 0.75,
  // and 0.4 shows as 0.6.
  inner->SetProgress(fraction * scale + offset);
}

// The owning task keeps its bar mode.
void LSubProgressSink::SetIndeterminate() {}
void LSubProgressSink::SetDeterminate() {}
