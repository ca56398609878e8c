#include "frame/FrameSource.h"

void LFrameSource::BecomeNull(uint8_t kind) {
  nullKind = kind;
  format = LVideoFormat{};
}

void AddReference(LFrameSource* source) { source->refCount.fetch_add(1, std::memory_order_relaxed); }

void ReleaseReference(LFrameSource* source) {
  if (source->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (source == GetSharedNullFrameSource()) {
    source->refCount.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  delete source;
}

LFrameSourcePtr::LFrameSourcePtr() : ref_(GetSharedNullFrameSource()) {}

LFrameSourcePtr::LFrameSourcePtr(LFrameSource* source) : ref_(source ? source : GetSharedNullFrameSource()) {}

void LFrameSourcePtr::Attach(LFrameSource* source) { Assign(LFrameSourcePtr(source)); }

void LFrameSourcePtr::Assign(const LFrameSourcePtr& other) { ref_ = other.ref_; }

void LFrameSourcePtr::Clear() { ref_ = LCountingRef<LFrameSource>(GetSharedNullFrameSource()); }

void GetNullFrameSource(LFrameSourcePtr* handle) { handle->Clear(); }
