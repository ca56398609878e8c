#include "frame/NullFrameSource.h"

#include <new>

LNullFrameSource::LNullFrameSource() : LNullFrameSource(kFrameNullNoSource) {}

LNullFrameSource::LNullFrameSource(uint8_t kind) {
  nullKind = kind;
  length = 0;
}

uint8_t NullKindOfReaderError(int32_t code) {
  return static_cast<uint8_t>(code >= 0 && code <= 26 ? kFrameNullReaderError + code : kFrameNullReaderError);
}

LFrameSource* GetSharedNullFrameSource() {
  // Built in static storage and never destructed, so neither a failed
  // allocation nor the order of exit-time destructors can leave a handle
  // without a source. The count starts high so that matched takes and
  // releases never bring it to 0; ReleaseReference guards it as well.
  alignas(LNullFrameSource) static unsigned char storage[sizeof(LNullFrameSource)];
  static LFrameSource* const shared = [] {
    auto* source = new (storage) LNullFrameSource;
    source->refCount.exchange(1024);
    return source;
  }();
  return shared;
}
