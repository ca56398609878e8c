/*
 * Implements the shared parts of audio sinks: counting, cutting by time and the sink that discards
 * its input.
 */
#include "base/media/AudioSink.h"

#include <new>

#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"

namespace {

class LNullAudioSink final : public LAudioSink {
 public:
  LNullAudioSink() { flags = kAudioSinkFailed; }
  void Write(const float*, int64_t) override {}
};

}  // namespace

void LAudioSink::TruncateMs(const int64_t& milliseconds) {
  // Uses the rate the sink has at this call, so sampleRate must be set before.
  Truncate(MillisecondsToSamples(milliseconds, sampleRate));
}

void AddReference(LAudioSink* sink) { AddCountedReference(sink); }

void ReleaseReference(LAudioSink* sink) { ReleaseCountedReference(sink); }

void LAudioSinkRef::ResetToNull() { *this = CreateNullAudioSink(); }

LAudioSinkRef CreateNullAudioSink() {
  // The nothrow form returns null on failure, which allows the report and the empty handle below.
  LAudioSink* sink = new (std::nothrow) LNullAudioSink;
  if (!sink) {
    ReportAllocationFailure();
    return LAudioSinkRef();
  }
  return LAudioSinkRef(sink);
}
