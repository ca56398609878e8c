// Walking MP4 box headers inside a byte range of a file: 32-bit and 64-bit
// sizes, a size of 0 meaning "to the end of the range", and nothing smaller
// than a header accepted.
#pragma once

#include <cstdint>

class LTagFile;

struct LMp4BoxHeader {
  uint64_t start = 0;
  uint64_t size = 0;        // header included
  uint32_t headerBytes = 8;  // 16 with a 64-bit size
  char type[5] = {};
  uint64_t End() const { return start + size; }
};

// Reads the header at `at` of a box that must end by `end`; false at the
// end, on a short read or a size that does not fit.
bool ReadMp4BoxHeader(const LTagFile& file, uint64_t at, uint64_t end, LMp4BoxHeader* box);
// The first box of the type among the boxes from `from` to `end`.
bool FindMp4Box(const LTagFile& file, uint64_t from, uint64_t end, const char* type, LMp4BoxHeader* box);
