/*
 * Walks MP4 boxes that lie side by side in a byte range and finds one by type, without descending
 * into boxes.
 */
#include "export/tags/Mp4BoxWalk.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "export/tags/TagFileIo.h"

bool ReadMp4BoxHeader(const LTagFile& file, uint64_t at, uint64_t end, LMp4BoxHeader* box) {
  uint8_t h[16];
  if (at + 8 > end || !file.Read(at, h, 8)) return false;
  box->start = at;
  box->headerBytes = 8;
  box->size = LoadBE32(h);
  std::memcpy(box->type, h + 4, 4);
  box->type[4] = 0;
  // Size 1 announces a 64-bit size after the type; size 0 means up to the end of the range.
  if (box->size == 1) {
    if (at + 16 > end || !file.Read(at + 8, h + 8, 8)) return false;
    box->size = LoadBE64(h + 8);
    box->headerBytes = 16;
  } else if (box->size == 0) {
    box->size = end - at;
  }
  // Rejecting sizes below the header length guarantees progress, so FindMp4Box cannot loop
  // forever.
  return box->size >= box->headerBytes && box->size <= end - at;
}

bool FindMp4Box(const LTagFile& file, uint64_t from, uint64_t end, const char* type, LMp4BoxHeader* box) {
  for (uint64_t at = from; ReadMp4BoxHeader(file, at, end, box); at = box->End())
    if (std::memcmp(box->type, type, 4) == 0) return true;
  return false;
}
