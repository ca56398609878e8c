/*
 * Counts references to sinks and supplies a sink that discards whatever is written to it.
 */
#include "base/AudioSink.h"

#include <new>

#include "base/AudioSourceOps.h"
#include "base/CheckedAlloc.h"

namespace {

class LNullAudioSink final : public LAudioSink {
 public:
  LNullAudioSink() { flags = kAudioSinkFailed; }
  void Write(const float*, int64_t) override {}
};

}  // namespace

void LAudioSink::TruncateMs(const int64_t& milliseconds) {
  Truncate(MillisecondsToSamples(milliseconds, sampleRate));
}

void AddReference(LAudioSink* sink) { sink->refCount.fetch_add(1, std::memory_order_relaxed); }

void ReleaseReference(LAudioSink* sink) {
  // fetch_sub returns the count before the decrement, so 1 means the last reference is gone. The
  // acquire-release order makes the other holders' writes visible before the delete.
  if (sink->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete sink;
}

LAudioSinkRef CreateNullAudioSink() {
  LAudioSink* sink = new (std::nothrow) LNullAudioSink;
  if (!sink) {
    ReportAllocationFailure();
    return LAudioSinkRef();
  }
  return LAudioSinkRef(sink);
}
