#include "frame/FrameSink.h"

#include "base/containers/CheckedAlloc.h"

namespace {

// Stands in when not even a null sink can be allocated, so that a handle is
// never empty. Static storage, never destructed; ReleaseReference keeps it.
LFrameSink* ReserveNullSink() {
  alignas(LNullFrameSink) static unsigned char storage[sizeof(LNullFrameSink)];
  static LFrameSink* const reserve = [] {
    auto* sink = new (storage) LNullFrameSink(kFrameNullUnusable);
    sink->refCount.exchange(1024);
    return sink;
  }();
  return reserve;
}

LFrameSink* NewNullSink(uint8_t kind) {
  LFrameSink* sink = CheckedNew<LNullFrameSink>(kind);
  return sink ? sink : ReserveNullSink();
}

}  // namespace

void AddReference(LFrameSink* sink) { AddCountedReference(sink); }

void ReleaseReference(LFrameSink* sink) { ReleaseCountedReference(sink, ReserveNullSink()); }

LFrameSinkRef::LFrameSinkRef() : ref_(NewNullSink(kFrameNullUnusable)) {}

LFrameSinkRef::LFrameSinkRef(LFrameSink* sink) : ref_(sink ? sink : NewNullSink(kFrameNullUnusable)) {}

LFrameSinkRef LFrameSinkRef::CreateNull(uint8_t kind) { return LFrameSinkRef(NewNullSink(kind)); }

void LFrameSinkRef::ResetToNull() { ref_ = LCountingRef<LFrameSink>(NewNullSink(kFrameNullUnusable)); }

void LFrameSinkRef::Attach(LFrameSink* sink) { Assign(LFrameSinkRef(sink)); }

void LFrameSinkRef::Assign(const LFrameSinkRef& other) { ref_ = other.ref_; }
