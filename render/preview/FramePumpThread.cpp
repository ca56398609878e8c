/*
 * Carries notices from a pumping thread to a listener through flags and a posted message.
 */
#include "render/preview/FramePumpThread.h"

LFramePumpThread::~LFramePumpThread() { StopAndWait(); }

void LFramePumpThread::Post() { PlatformPostMessage(Window(), kMessageUser, 0, 0); }

void LFramePumpThread::PostTime(int64_t ms) {
  // Stored before the flag, so a handler that sees the flag reads this time or a newer one.
  currentTime = ms;
  timeUpdated = true;
  Post();
}

void LFramePumpThread::PostEnded() {
  ended = true;
  Post();
}

void LFramePumpThread::PostSinkRefused() {
  sinkRefused = true;
  Post();
}

void LFramePumpThread::OnQueuedNotify() {
  // Clearing before the call keeps a notice raised meanwhile; several updates may merge into one.
  if (timeUpdated.exchange(false) && listener) listener->OnTimeUpdated(currentTime.load(), userValue);
  if (ended.exchange(false) && listener) listener->OnEnded(userValue);
  if (error.exchange(false) && listener) listener->OnError(userValue);
  if (sinkRefused.exchange(false) && listener) listener->OnSinkRefused(userValue);
}
