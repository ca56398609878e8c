/*
 * Sizes one process-wide byte buffer, refills arrays with fresh elements and claims the first free
 * numbered settings key. The array routines set the used count only once storage exists, so a
 * failed allocation leaves an empty array. The key record is filled last, so after a failure it
 * holds its defaults.
 */
#include "base/text/SmallRecords.h"

#include <cstring>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"

namespace {

LSharedByteBuffer g_sharedBuffer;

// Numbers beyond this are not tried: a base key with that many numbered
// subkeys is broken.
constexpr int32_t kMaxKeyNumber = 100000;

}  // namespace

LSharedByteBuffer* GetSharedByteBuffer() { return &g_sharedBuffer; }

void SetSharedBufferSize(uint64_t n) {
  LSharedByteBuffer& buffer = g_sharedBuffer;
  if (n > buffer.storage) {
    // Doubling keeps repeated growth cheap, and the clamp stops it wrapping: storage 100 with n
    // 150 gives 200, with n 500 gives 500.
    uint64_t grown = buffer.storage > UINT64_MAX / 2 ? UINT64_MAX : buffer.storage * 2;
    if (grown < n) grown = n;
    auto* fresh = static_cast<uint8_t*>(CheckedMalloc(grown));
    if (!fresh) {
      // The length never passes the storage; the old contents stay.
      buffer.length = 0;
      return;
    }
    if (buffer.length) std::memcpy(fresh, buffer.data, buffer.length);
    CheckedFree(buffer.data);
    buffer.data = fresh;
    buffer.storage = grown;
  }
  // Bytes between the old and the new length are not cleared; the caller has to write them.
  buffer.length = buffer.data ? n : 0;
}

void ResetWordArray(LArray<uint64_t, true>* array, uint64_t n) {
  *array = LArray<uint64_t, true>();
  array->SetCapacity(n);
  if (!array->items) return;
  std::memset(array->items, 0, n * sizeof(uint64_t));
  array->used = n;
}

void ResetSlotArray(LArray<LMemorySlot, true>* array, uint64_t n) {
  *array = LArray<LMemorySlot, true>();
  array->SetCapacity(n);  // fresh slots come default-initialised
  array->used = array->items ? n : 0;
}

bool CreateNumberedRegistryKey(LKeyRoot root, const char16_t* basePath, LNumberedKey* key) {
  *key = LNumberedKey();
  for (int32_t n = 1; n <= kMaxKeyNumber; ++n) {
    char16_t path[kMaxPath];
    LFixedStringW target(path, kMaxPath);
    FormatString(&target, u"%s\\%d", FormatArgs(basePath ? basePath : u"", n).data());
    target.Terminate();
    if (target.length == target.capacity) return false;  // cut: another key's name
    LUtf8Buf native(path);
    // The lowest gap wins: with 1 and 3 present, 2 is made. A failed creation ends the search
    // instead of moving on to the next number.
    if (KeyStoreKeyExists(root, native.text)) continue;
    if (KeyStoreCreateKey(root, native.text) != kKeyStoreOk) return false;
    key->root = root;
    FormatToArrayArgs(key->number, 16, u"%d", FormatArgs(n).data());
    CopyMaxPathW(key->path, path);
    return true;
  }
  return false;
}
