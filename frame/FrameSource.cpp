/*
 * Keeps source handles filled by putting the shared null source wherever a pointer is missing.
 */
#include "frame/FrameSource.h"

void LFrameSource::BecomeNull(uint8_t kind) {
  nullKind = kind;
  format = LVideoFormat{};
}

void AddReference(LFrameSource* source) { AddCountedReference(source); }

void ReleaseReference(LFrameSource* source) { ReleaseCountedReference(source, GetSharedNullFrameSource()); }

LFrameSourcePtr::LFrameSourcePtr() : ref_(GetSharedNullFrameSource()) {}

LFrameSourcePtr::LFrameSourcePtr(LFrameSource* source) : ref_(source ? source : GetSharedNullFrameSource()) {}

// The temporary handle counts its own reference first, so attaching the source already held cannot
// drop it to zero.
void LFrameSourcePtr::Attach(LFrameSource* source) { Assign(LFrameSourcePtr(source)); }

void LFrameSourcePtr::Assign(const LFrameSourcePtr& other) { ref_ = other.ref_; }

void LFrameSourcePtr::Clear() { ref_ = LCountingRef<LFrameSource>(GetSharedNullFrameSource()); }

void GetNullFrameSource(LFrameSourcePtr* handle) { handle->Clear(); }
