/*
 * Moves from chunk to chunk by reading an 8-byte header at the file pointer and seeking past the
 * padded data. Each header read records its offset, and both the size clamp and the next seek are
 * computed from that record, so they must follow the read they belong to.
 */
#include "base/formats/RiffChunkWalker.h"

#include "base/bytes/ByteOrder.h"

LRiffChunkWalker::LRiffChunkWalker(LFileHandle file, uint32_t formType)
    : file(file), outerId(FourCC("RIFF")), formType(formType) {
  RefreshSize();
}

void LRiffChunkWalker::RefreshSize() {
  fileSize = 0;
  if (file != kInvalidFileHandle && !PlatformGetFileSizeOf(file, &fileSize)) fileSize = 0;
}

bool LRiffChunkWalker::Seek(int64_t offset) {
  return offset >= 0 && PlatformSeekFile(file, offset, kSeekBegin, nullptr);
}

int64_t LRiffChunkWalker::Position() const {
  uint64_t position = 0;
  if (!PlatformSeekFile(file, 0, kSeekCurrent, &position)) return static_cast<int64_t>(fileSize);
  return static_cast<int64_t>(position);
}

bool LRiffChunkWalker::ReadHeader(uint8_t header[8]) {
  headerOffset = Position();
  uint64_t done = 0;
  return PlatformReadFile(file, header, 8, &done) && done == 8;
}

uint32_t LRiffChunkWalker::ClampSize(const uint8_t header[8]) const {
  uint64_t size = LoadLE32(header + 4);
  // For a header at 100 that claims 60 bytes in a 150-byte file, the data starts at 108 and the
  // result is 42.
  uint64_t start = static_cast<uint64_t>(headerOffset) + 8;
  uint64_t left = fileSize > start ? fileSize - start : 0;
  return static_cast<uint32_t>(size < left ? size : left);
}

bool LRiffChunkWalker::NextRiff() {
  for (;;) {
    uint8_t header[8];
    if (!ReadHeader(header)) return false;
    // Zero bytes are no chunk: stepping through them 8 at a time could take long.
    if (LoadLE32(header) == 0) return false;
    uint32_t size = LoadLE32(header + 4);
    // Odd-sized data is followed by a pad byte that the size field leaves out: size 5 at offset 0
    // puts the next header at 14. The sum is 64-bit, so a size near 4 GB does not wrap.
    int64_t next = headerOffset + 8 + size + (size & 1);
    if (LoadLE32(header) == outerId) {
      uint8_t form[4];
      uint64_t done = 0;
      if (!PlatformReadFile(file, form, 4, &done) || done != 4) return false;
      if (LoadLE32(form) == formType) {
        partStart = headerOffset;
        partEnd = next;
        return true;
      }
    }
    if (!Seek(next)) return false;
  }
}
