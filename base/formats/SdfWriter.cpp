/*
 * Emits nested chunks sequentially, with a linked stack of open chunks whose top receives new
 * children. BeginChunk writes a header with a provisional length and pushes a record; EndChunk
 * pops it and seeks back to fill the length in. Deferred chunks wait in the top record's queue
 * until a child of higher order begins or FlushDeferred closes that chunk. SdfBeginFile must come
 * first, since it opens the root, and SdfWriterFinish last, since it closes the root and adds the
 * trailer.
 */
#include "base/formats/SdfWriter.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

namespace {

// The file position, or 0 when it cannot be read (a later seek back to a
// patch position then fails and clears the ok flag).
int64_t Position(LFileHandle file) {
  uint64_t position = 0;
  if (!PlatformSeekFile(file, 0, kSeekCurrent, &position)) return 0;
  return static_cast<int64_t>(position);
}

}  // namespace

bool LSdfWriter::Put(const void* bytes, uint64_t size) {
  uint64_t done = 0;
  // A short write counts as a failure, because later offsets would no longer match the structure.
  if (!PlatformWriteFile(file, bytes, size, &done) || done != size) {
    ok = false;
    return false;
  }
  return true;
}

bool LSdfWriter::WriteDeferredUntil(LSdfOpenChunk* chunk, int32_t order, bool all) {
  // With orders 1, 3 and 5 queued, beginning a chunk of order 4 writes 1 and 3 and leaves 5. Each
  // record is unlinked before it is written because WriteDeferred calls BeginChunk, which looks at
  // this same queue again; the remaining head is never of lower order, so that inner call writes
  // nothing.
  while (ok && chunk->deferred && (all || chunk->deferred->order < order)) {
    LSdfDeferredChunk* next = chunk->deferred;
    chunk->deferred = next->next;
    WriteDeferred(next);
  }
  return ok;
}

bool LSdfWriter::BeginChunk(uint16_t tag, uint16_t type, int32_t order) {
  if (!ok) return false;
  // Order -1 leaves the queue waiting, so such a chunk may precede deferred ones of any order.
  if (order != -1 && top && top->deferred && !WriteDeferredUntil(top, order, false)) return false;
  uint8_t header[kSdfChunkHeaderSize];
  // The length stays 0 until EndChunk knows where the payload stops.
  StoreSdfChunkHeader(header, tag, type, 0);
  if (!Put(header, sizeof header)) return false;
  auto* record = static_cast<LSdfOpenChunk*>(CheckedMalloc(sizeof(LSdfOpenChunk)));
  if (!record) {
    ok = false;
    return false;
  }
  *record = {top, tag, type, Position(file), -1, nullptr};
  top = record;
  return true;
}

bool LSdfWriter::EndChunk() {
  if (!ok) return false;
  LSdfOpenChunk* record = top;
  if (!record) {
    // More closes than opens: the file's structure is not what the owner meant.
    ok = false;
    return false;
  }
  // The record leaves the stack even if patching fails. Its deferred queue is not looked at here;
  // FlushDeferred writes that before closing.
  top = record->below;
  int64_t end = Position(file);
  uint8_t length[8];
  StoreLE64(length, static_cast<uint64_t>(end - record->dataOffset));
  // The length is the last 8 bytes of the 12-byte header, directly before the payload: for the
  // root, whose payload starts at 24, it is at 16. The second seek returns to the end so that the
  // next chunk follows this one.
  bool patched = record->dataOffset >= 8 &&
                 PlatformSeekFile(file, record->dataOffset - 8, kSeekBegin, nullptr) && Put(length, 8) &&
                 PlatformSeekFile(file, end, kSeekBegin, nullptr);
  CheckedFree(record);
  if (!patched) ok = false;
  return patched;
}

bool LSdfWriter::WriteValue(uint16_t tag, uint16_t type, const void* payload, uint64_t size) {
  if (!BeginChunk(tag, type, -1)) return false;
  if (!Put(payload, size)) return false;
  return EndChunk();
}

bool LSdfWriter::WriteByte(uint16_t tag, uint8_t value) { return WriteValue(tag, kSdfByte, &value, 1); }

namespace {

// The value's bytes little-endian, whatever the host's order.
template <typename T>
void StoreValue(uint8_t* bytes, T value) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if constexpr (sizeof(T) == 4) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    StoreLE32(bytes, bits);
  } else {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    StoreLE64(bytes, bits);
  }
}

template <typename T>
bool WriteTyped(LSdfWriter* writer, uint16_t tag, uint16_t type, T value) {
  uint8_t bytes[sizeof(T)];
  StoreValue(bytes, value);
  return writer->WriteValue(tag, type, bytes, sizeof(T));
}

}  // namespace

bool LSdfWriter::WriteInt64(uint16_t tag, int64_t value) { return WriteTyped(this, tag, kSdfInt64, value); }
bool LSdfWriter::WriteFloat(uint16_t tag, float value) { return WriteTyped(this, tag, kSdfFloat, value); }
bool LSdfWriter::WriteDouble(uint16_t tag, double value) { return WriteTyped(this, tag, kSdfDouble, value); }

bool LSdfWriter::WriteString(uint16_t tag, const char* text) {
  if (!text) text = "";
  // The NUL is part of the payload, so "abc" is stored with length 4.
  return WriteValue(tag, kSdfString, text, std::strlen(text) + 1);
}

bool LSdfWriter::WriteRaw(const void* bytes, uint64_t size) {
  if (!ok) return false;
  return size == 0 || Put(bytes, size);
}

bool LSdfWriter::Defer(LSdfDeferredChunk* chunk) {
  if (!ok || !top || !chunk) return false;
  // Walking the links themselves lets the head be replaced like any other node. Passing equal
  // orders keeps them in the order they were queued: a new 2 added to 1, 2, 3 lands between 2 and
  // 3.
  LSdfDeferredChunk** link = &top->deferred;
  while (*link && (*link)->order <= chunk->order) link = &(*link)->next;
  chunk->next = *link;
  *link = chunk;
  return true;
}

bool LSdfWriter::WriteDeferred(const LSdfDeferredChunk* chunk) {
  if (!ok) return false;
  // Returning before BeginChunk means an empty payload leaves no header in the file either.
  if (chunk->size == 0) return true;
  if (!BeginChunk(chunk->tag, chunk->type, chunk->order)) return false;
  if (!Put(chunk->data, chunk->size)) return false;
  return EndChunk();
}

bool LSdfWriter::FlushDeferred() {
  if (!ok) return false;
  if (!top) return false;
  // With all set the order argument is ignored and the queue is emptied while the chunk is still
  // on top, so its patched length covers the deferred children.
  if (!WriteDeferredUntil(top, 0, true)) return false;
  return EndChunk();
}

void LSdfWriter::FreeOpenChunks() {
  while (top) {
    LSdfOpenChunk* below = top->below;
    CheckedFree(top);
    top = below;
  }
}

bool SdfWriteInt(LSdfWriter* writer, uint16_t tag, int32_t value) {
  return WriteTyped(writer, tag, kSdfInt32, value);
}

bool SdfBeginFile(LSdfWriter* writer, uint32_t kind) {
  if (!writer->ok) return false;
  uint8_t header[kSdfFileHeaderSize];
  StoreLE32(header, kSdfMagic);
  StoreLE16(header + 4, kSdfVersion);
  StoreLE32(header + 6, kind);
  StoreLE16(header + 10, 1);
  uint64_t done = 0;
  if (!PlatformWriteFile(writer->file, header, sizeof header, &done) || done != sizeof header) {
    writer->ok = false;
    return false;
  }
  return writer->BeginChunk(0, kSdfContainer, -1);
}

bool SdfWriterFinish(LSdfWriter* writer) {
  if (!writer->ok) return false;
  // An empty stack means that no root is open to be closed.
  if (!writer->top) {
    writer->ok = false;
    return false;
  }
  // Chunks the owner left open below the top are dropped unpatched.
  if (!writer->FlushDeferred()) {
    writer->ok = false;
    writer->FreeOpenChunks();
    return false;
  }
  writer->FreeOpenChunks();
  uint8_t trailer[kSdfTrailerSize];
  StoreLE32(trailer, kSdfMagic);
  uint64_t done = 0;
  bool written = PlatformWriteFile(writer->file, trailer, sizeof trailer, &done) && done == sizeof trailer;
  // Cleared even on success, so nothing more can be written behind the trailer through this
  // writer.
  writer->ok = false;
  return written;
}
