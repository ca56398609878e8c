// Small shared routines of other subsystems' records: the ASCII letter-or-
// digit test, the process-wide byte buffer's length, fresh word and slot
// arrays, and numbered settings keys.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "platform/KeyStore.h"

// True for '0'-'9', 'A'-'Z' and 'a'-'z' only.
inline bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The process-wide byte buffer that diagnostics fill (one thread at a time).
struct LSharedByteBuffer {
  uint8_t* data = nullptr;  // CheckedMalloc'd
  uint64_t length = 0;
  uint64_t storage = 0;
};
LSharedByteBuffer* GetSharedByteBuffer();
// Sets its length to n, growing the storage first to max(n, twice the old
// storage) when it is too small; the length becomes 0 when there is no storage.
void SetSharedBufferSize(uint64_t n);

// Replaces the array by n zeroed 64-bit words; empty when that fails.
void ResetWordArray(LArray<uint64_t, true>* array, uint64_t n);

// One slot of a memory-information table.
struct LMemorySlot {
  int64_t address = -1;
  int32_t size = 0;
  int32_t index = -1;
  uint8_t used = 0;
};
// Replaces the array by n fresh slots {-1, 0, -1, 0}; empty when that fails.
void ResetSlotArray(LArray<LMemorySlot, true>* array, uint64_t n);

// The key made by CreateNumberedRegistryKey.
struct LNumberedKey {
  LKeyRoot root = kKeyRootCurrentUser;
  char16_t number[16] = {};
  char16_t path[260] = {};
};
// Creates below basePath the subkey "<basePath>\<n>" for the first of
// n = 1, 2, 3, ... that does not exist yet and describes it in *key. False
// when no key could be made or the path does not fit.
bool CreateNumberedRegistryKey(LKeyRoot root, const char16_t* basePath, LNumberedKey* key);
