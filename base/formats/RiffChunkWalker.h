// LRiffChunkWalker: steps through the RIFF parts of a file of one form type
// (such as "AVI " or "WAVE") and the chunk headers inside them, through the
// file pointer of the handle the caller also writes through.
#pragma once

#include <cstdint>

#include "platform/File.h"

class LRiffChunkWalker {
 public:
  LFileHandle file;
  int64_t partStart = 0;     // offset of the current part's "RIFF" header
  int64_t partEnd = 0;       // start + 8 + padded size
  int64_t headerOffset = 0;  // of the chunk header last read
  uint32_t outerId;          // "RIFF"
  uint32_t formType;
  uint64_t fileSize = 0;  // 0 for an invalid handle

  LRiffChunkWalker(LFileHandle file, uint32_t formType);

  // Reads chunk headers from the current position until a "RIFF" chunk of
  // the form type, skipping other chunks, and makes it the current part
  // (the position is then at its first chunk). False at the end of the
  // file, on a short read or at zero bytes where a header should be.
  bool NextRiff();
  // Reads an 8-byte chunk header {id, size} at the current position and
  // remembers where it was.
  bool ReadHeader(uint8_t header[8]);
  // The header's size cut to the bytes left in the file; 0: nothing to read.
  uint32_t ClampSize(const uint8_t header[8]) const;

  bool Seek(int64_t offset);
  int64_t Position() const;
  // Re-reads the file's size after the caller changed it.
  void RefreshSize();
};
