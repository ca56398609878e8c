/*
 * The window carries the object's address as its context, which lets SignalProc turn kMessageUser
 * into a virtual call.
 */
#include "base/threads/QueuedSignal.h"

namespace {

int64_t SignalProc(PlatformTarget, uint32_t message, uint64_t, int64_t, void* context) {
  if (message == kMessageUser && context) static_cast<LTQN*>(context)->OnQueuedNotify();
  return 0;
}

}  // namespace

LTQN::LTQN() { window = PlatformCreateTarget(SignalProc, this); }

LTQN::~LTQN() { PlatformDestroyTarget(window); }
