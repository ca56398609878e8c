/*
 * Parses chunk files by moving one shared file position forward through nested headers. Open
 * checks the frame and stops at the root's payload; an iterator then reads the first child's
 * header, and the typed readers all go through SdfReadPayload to consume or skip its payload.
 * NextChild reads its header wherever the position stands, so the current child must be consumed
 * or skipped first. The reader's ok flag is shared by its iterators: once cleared, they all count
 * as invalid.
 */
#include "base/formats/SdfReader.h"

#include <cstring>

#include "base/text/Strings.h"

namespace {

bool ReadExactly(LSdfReader* reader, void* buffer, uint64_t n) {
  if (!reader->ok) return false;
  if (reader->file->Read(buffer, n) != n) {
    reader->ok = false;
    return false;
  }
  return true;
}

int64_t ChildEnd(const LSdfChildIterator* iterator) {
  return iterator->child.dataOffset + iterator->child.length;
}

}  // namespace

bool LSdfReader::Open(uint32_t kind) {
  ok = true;
  file->Seek(0);
  uint8_t header[kSdfFileHeaderSize];
  if (!ReadExactly(this, header, sizeof header)) return false;
  version = LoadLE16(header + 4);
  headerField = LoadLE16(header + 10);
  if (LoadLE32(header) != kSdfMagic || version != kSdfVersion || LoadLE32(header + 6) != kind) {
    ok = false;
    return false;
  }
  if (!ReadHeader(&root)) return false;
  int64_t size = static_cast<int64_t>(file->GetSize());
  // Comparing with the room left avoids adding an unchecked length to an offset. In a 100-byte
  // file the root's payload starts at 24 and the trailer takes 4, so the length may be at most 72.
  if (root.tag != 0 || root.type != kSdfContainer || root.length < 0 ||
      root.length > size - root.dataOffset - kSdfTrailerSize) {
    ok = false;
    return false;
  }
  file->Seek(static_cast<uint64_t>(root.dataOffset + root.length));
  uint8_t trailer[kSdfTrailerSize];
  if (!ReadExactly(this, trailer, sizeof trailer)) return false;
  if (LoadLE32(trailer) != kSdfMagic) {
    ok = false;
    return false;
  }
  // The trailer check moved the position to the file's end, so it returns to where the first
  // child's header lies.
  file->Seek(static_cast<uint64_t>(root.dataOffset));
  return true;
}

bool LSdfReader::ReadHeader(LSdfChunk* chunk) {
  uint8_t header[kSdfChunkHeaderSize];
  if (!ReadExactly(this, header, sizeof header)) return false;
  chunk->tag = LoadLE16(header);
  chunk->type = LoadLE16(header + 2);
  chunk->dataOffset = static_cast<int64_t>(file->Tell());
  chunk->length = static_cast<int64_t>(LoadLE64(header + 4));
  return true;
}

bool LSdfReader::NextChild(LSdfChildIterator* iterator) {
  iterator->valid = false;
  if (!ok) return false;
  int64_t position = static_cast<int64_t>(file->Tell());
  // The regular end of a level leaves ok set, which lets a caller tell it from damage.
  if (position >= iterator->parentEnd) return false;
  if (iterator->parentEnd - position < kSdfChunkHeaderSize || !ReadHeader(&iterator->child)) {
    ok = false;
    return false;
  }
  const LSdfChunk& child = iterator->child;
  // The child's end is not computed until this test passes, so a huge length cannot overflow the
  // sum. With parentEnd 100 and a payload at 60, 40 is the largest length accepted.
  if (child.length < 0 || child.length > iterator->parentEnd - child.dataOffset) {
    ok = false;
    return false;
  }
  iterator->index++;
  iterator->valid = true;
  return true;
}

LSdfChildIterator::LSdfChildIterator(LSdfReader* reader, const LSdfChunk& parent)
    : reader(reader), parentData(parent.dataOffset), parentEnd(parent.dataOffset + parent.length) {
  // An early return leaves valid false and the file position unmoved.
  if (!reader->ok || parent.type != kSdfContainer) return;
  if (reader->file->Tell() != static_cast<uint64_t>(parentData)) reader->file->Seek(static_cast<uint64_t>(parentData));
  reader->NextChild(this);
}

bool SdfChildValid(const LSdfChildIterator* iterator) { return iterator->valid && iterator->reader->ok; }

int SdfSkipItem(LSdfChildIterator* iterator) {
  // The target comes from the header, not the current position, so skipping also works after part
  // of the payload was read.
  iterator->reader->file->Seek(static_cast<uint64_t>(ChildEnd(iterator)));
  return 1;
}

bool SdfReadInt32(LSdfReader* reader, int32_t* value) {
  uint8_t bytes[4];
  if (!ReadExactly(reader, bytes, 4)) return false;
  *value = static_cast<int32_t>(LoadLE32(bytes));
  return true;
}

bool SdfReadPayload(LSdfChildIterator* iterator, void* buffer, uint64_t size) {
  LSdfReader* reader = iterator->reader;
  if (!SdfChildValid(iterator)) return false;
  // A size mismatch is not damage: ok stays set and the walk can go on with the next child.
  if (static_cast<uint64_t>(iterator->child.length) != size) {
    SdfSkipItem(iterator);
    return false;
  }
  if (reader->file->Tell() != static_cast<uint64_t>(iterator->child.dataOffset)) {
    reader->file->Seek(static_cast<uint64_t>(iterator->child.dataOffset));
  }
  return ReadExactly(reader, buffer, size);
}

bool SdfReadByte(LSdfChildIterator* iterator, uint8_t* value) { return SdfReadPayload(iterator, value, 1); }

namespace {

// A 4- or 8-byte value stored little-endian, reinterpreted as T.
template <typename T>
bool ReadValue(LSdfChildIterator* iterator, T* value) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  uint8_t bytes[sizeof(T)];
  if (!SdfReadPayload(iterator, bytes, sizeof(T))) return false;
  uint64_t bits = sizeof(T) == 4 ? LoadLE32(bytes) : LoadLE64(bytes);
  // Copying the bits keeps the stored pattern without a numeric conversion: bytes 00 00 80 3F load
  // as 0x3F800000 and become the float 1.0.
  if constexpr (sizeof(T) == 4) {
    uint32_t narrow = static_cast<uint32_t>(bits);
    std::memcpy(value, &narrow, 4);
  } else {
    std::memcpy(value, &bits, 8);
  }
  return true;
}

}  // namespace

bool SdfReadInt32Value(LSdfChildIterator* iterator, int32_t* value) { return ReadValue(iterator, value); }
bool SdfReadInt64(LSdfChildIterator* iterator, int64_t* value) { return ReadValue(iterator, value); }
bool SdfReadFloat(LSdfChildIterator* iterator, float* value) { return ReadValue(iterator, value); }
bool SdfReadDouble(LSdfChildIterator* iterator, double* value) { return ReadValue(iterator, value); }

bool SdfReadString(LSdfChildIterator* iterator, LStringA* text) {
  if (!SdfChildValid(iterator)) return false;
  uint64_t n = static_cast<uint64_t>(iterator->child.length);
  if (n == 0) {
    text->Clear();
    return true;
  }
  // The length was checked against the file, so this asks no more than the file holds.
  if (!text->Reserve(n)) {
    SdfSkipItem(iterator);
    return false;
  }
  if (!SdfReadPayload(iterator, text->data, n)) {
    text->Clear();
    return false;
  }
  // The terminator is forced before strlen runs, so the scan stops inside the payload. The two
  // bytes "ab" without a NUL give "a" with length 1.
  text->data[n - 1] = 0;
  text->length = std::strlen(text->data);
  return true;
}
