// LSdfWriter: writes "lsdf" chunk files (caches, model files, effect
// settings) straight through a file handle, patching each chunk's length
// when the chunk is closed. The first failed write clears the ok flag and
// every later operation does nothing, so the owner checks once at the end.
#pragma once

#include <cstdint>

#include "base/formats/SdfFormat.h"
#include "platform/File.h"

// A chunk prepared in memory and written later, inside the chunk whose
// queue holds it, before the first chunk begun with a higher order. The
// owner keeps the records and the payload alive; the writer never frees them.
struct LSdfDeferredChunk {
  LSdfDeferredChunk* next = nullptr;
  uint16_t tag = 0;
  uint16_t type = 0;
  const void* data = nullptr;
  uint64_t size = 0;
  int32_t order = 0;
};

// A chunk begun and not yet closed.
struct LSdfOpenChunk {
  LSdfOpenChunk* below;
  uint16_t tag;
  uint16_t type;
  int64_t dataOffset;  // file offset of the first payload byte
  int32_t order;
  LSdfDeferredChunk* deferred;  // ascending by order; null when empty
};

class LSdfWriter {
 public:
  LFileHandle file = kInvalidFileHandle;  // not owned
  bool ok = false;
  LSdfOpenChunk* top = nullptr;

  LSdfWriter() = default;
  // Attaches to an open handle positioned where the writing starts.
  explicit LSdfWriter(LFileHandle handle) : file(handle), ok(handle != kInvalidFileHandle) {}
  ~LSdfWriter() { FreeOpenChunks(); }
  LSdfWriter(const LSdfWriter&) = delete;
  LSdfWriter& operator=(const LSdfWriter&) = delete;

  // Writes the deferred chunks of the chunk on top whose order is below a
  // given order (not -1), then the header of a new chunk, and opens it.
  bool BeginChunk(uint16_t tag, uint16_t type, int32_t order);
  // Closes the chunk on top by writing its length into its header.
  bool EndChunk();

  // Complete value chunks.
  bool WriteByte(uint16_t tag, uint8_t value);
  bool WriteInt64(uint16_t tag, int64_t value);
  bool WriteFloat(uint16_t tag, float value);
  bool WriteDouble(uint16_t tag, double value);
  bool WriteString(uint16_t tag, const char* text);  // the bytes and the NUL
  // Payload bytes of a chunk the caller has begun (a type 7 chunk is
  // BeginChunk(tag, 7, -1), WriteRaw..., EndChunk).
  bool WriteRaw(const void* bytes, uint64_t size);
  // One complete value chunk of any type.
  bool WriteValue(uint16_t tag, uint16_t type, const void* payload, uint64_t size);

  // Queues a deferred chunk in the chunk on top, after those of the same
  // or lower order. False with no open chunk.
  bool Defer(LSdfDeferredChunk* chunk);
  // Writes one deferred chunk as a complete chunk; nothing for an empty payload.
  bool WriteDeferred(const LSdfDeferredChunk* chunk);
  // Writes the deferred chunks left in the chunk on top, then closes it.
  bool FlushDeferred();

  // Drops the open-chunk records without writing anything.
  void FreeOpenChunks();

 private:
  bool Put(const void* bytes, uint64_t size);
  bool WriteDeferredUntil(LSdfOpenChunk* chunk, int32_t order, bool all);
};

// A complete int chunk {tag, type 2, 4 bytes}.
bool SdfWriteInt(LSdfWriter* writer, uint16_t tag, int32_t value);
// Writes the 12-byte file header (magic, version 1, the kind, 1) and opens
// the root chunk; the writer must stand at the start of the file.
bool SdfBeginFile(LSdfWriter* writer, uint32_t kind);
// Closes the chunk on top (the root, once the caller has closed every other
// chunk) and writes the trailer. False, and no trailer, after any failure.
bool SdfWriterFinish(LSdfWriter* writer);
