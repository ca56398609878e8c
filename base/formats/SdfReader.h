// LSdfReader: reads "lsdf" chunk files through an LBufferedFile. The owner
// opens the file, walks the root's children with LSdfChildIterator, reads
// the values it knows and skips the rest. Every length read from the file
// is checked against its parent's end first, so a damaged file ends the
// walk with the ok flag cleared, never with an overread.
#pragma once

#include <cstdint>

#include "base/files/BufferedFile.h"
#include "base/formats/SdfFormat.h"

class LStringA;

struct LSdfChunk {
  uint16_t tag = 0;
  uint16_t type = 0;
  int64_t dataOffset = 0;  // file offset of the first payload byte
  int64_t length = 0;      // payload bytes
};

struct LSdfChildIterator;

class LSdfReader {
 public:
  LBufferedFile* file;  // not owned
  bool ok = true;
  uint16_t version = 0;
  uint16_t headerField = 0;  // the header's second 16-bit field, kept unchecked
  LSdfChunk root;

  explicit LSdfReader(LBufferedFile* file) : file(file) {}

  // Reads the file header and the root chunk's header from the start of
  // the file. Accepts the file only with the magic, version 1 and the kind
  // expected, a root of tag 0 and type 0 that fits in the file, and the
  // trailer right after the root (a file without it was never finished).
  // Leaves the position at the root's payload.
  bool Open(uint32_t kind);
  // The next 12 bytes as a chunk header; a short read clears ok.
  bool ReadHeader(LSdfChunk* chunk);
  // Advances to the next child of the iterator's parent; false at the
  // parent's end, on a short read and for a child that does not fit in its
  // parent (which clears ok: the file is damaged).
  bool NextChild(LSdfChildIterator* iterator);
};

// Walks the children of one container chunk. The caller reads or skips
// each child's payload exactly before advancing.
struct LSdfChildIterator {
  LSdfReader* reader;
  LSdfChunk child;
  int32_t index = -1;
  int64_t parentData;
  int64_t parentEnd;
  bool valid = false;

  // Starts at the parent's payload and reads the first child; invalid when
  // the parent is not a container or the reader has failed.
  LSdfChildIterator(LSdfReader* reader, const LSdfChunk& parent);
};

// The iterator has a current child and its reader is still sound.
bool SdfChildValid(const LSdfChildIterator* iterator);
// Moves past the current child's payload; always 1.
int SdfSkipItem(LSdfChildIterator* iterator);
// Four bytes at the current position as a little-endian int32.
bool SdfReadInt32(LSdfReader* reader, int32_t* value);

// Reads the current child's payload when it has exactly size bytes;
// otherwise skips it and returns false. Either way the position ends at
// the child's end.
bool SdfReadPayload(LSdfChildIterator* iterator, void* buffer, uint64_t size);
// Typed forms of SdfReadPayload (little-endian in the file).
bool SdfReadByte(LSdfChildIterator* iterator, uint8_t* value);
bool SdfReadInt32Value(LSdfChildIterator* iterator, int32_t* value);
bool SdfReadInt64(LSdfChildIterator* iterator, int64_t* value);
bool SdfReadFloat(LSdfChildIterator* iterator, float* value);
bool SdfReadDouble(LSdfChildIterator* iterator, double* value);
// A text chunk's bytes up to its NUL (the last byte is taken as the end
// even when it is not NUL).
bool SdfReadString(LSdfChildIterator* iterator, LStringA* text);
