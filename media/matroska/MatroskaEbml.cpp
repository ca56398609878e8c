/*
 * Reads the building blocks of an EBML file from the current file position: element IDs, sizes,
 * and big-endian number payloads. A header read takes the ID, then the size, and leaves the file
 * at the payload, where the value readers continue with the size they are given.
 */
#include "media/matroska/MatroskaEbml.h"

#include <cstring>

uint32_t ReadElementId(LBufferedFile& file, uint32_t* length) {
  uint8_t first = file.ReadByte();
  // The highest set bit of the first byte gives the length, and it stays part of the ID: 0x1A has
  // 0x10 as its highest bit, so 1A 45 DF A3 is read as 0x1A45DFA3.
  uint32_t n;
  if (first & 0x80) n = 1;
  else if (first & 0x40) n = 2;
  else if (first & 0x20) n = 3;
  else if (first & 0x10) n = 4;
  else return 0;
  uint32_t id = first;
  for (uint32_t i = 1; i < n; ++i) id = (id << 8) | file.ReadByte();
  *length = n;
  return id;
}

bool ReadElementSize(LBufferedFile& file, uint64_t fileSize, bool allowUnknown, uint64_t* size,
                     uint32_t* length, bool* unknown) {
  *unknown = false;
  uint8_t first = 0;
  // A zero byte has no length marker; refusing it also guarantees that the loop below ends.
  if (file.Read(&first, 1) != 1 || first == 0) return false;
  uint32_t n = 1;
  while (!(first & (0x80 >> (n - 1)))) ++n;
  // Unlike in an ID, the marker is removed: 40 02 has n = 2, the mask 0x3F leaves 0, and the size
  // is 2.
  uint64_t value = first & (0xFF >> n);
  for (uint32_t i = 1; i < n; ++i) {
    uint8_t b = 0;
    if (file.Read(&b, 1) != 1) return false;
    value = (value << 8) | b;
  }
  *length = n;
  // All value bits set means an unknown size, such as the single byte FF (127 of 7 bits). n is at
  // most 8, so the shift stays within 56.
  uint64_t allOnes = (uint64_t{1} << (7 * n)) - 1;
  if (allowUnknown && value == allOnes) {
    uint64_t at = file.Tell();
    *size = at >= fileSize ? 0 : fileSize - at;
    *unknown = true;
    return true;
  }
  if (value > fileSize) return false;
  *size = value;
  return true;
}

bool ReadElementHeader(LBufferedFile& file, uint64_t fileSize, LEbmlHeader* header) {
  if (file.Tell() >= fileSize) return false;
  uint32_t idLength = 0, sizeLength = 0;
  header->id = ReadElementId(file, &idLength);
  if (header->id == 0) return false;
  if (!ReadElementSize(file, fileSize, true, &header->size, &sizeLength, &header->unknownSize)) return false;
  // Bytes of ID and size together, which is the distance from the element's start to its payload.
  header->length = idLength + sizeLength;
  return true;
}

uint64_t ReadUnsigned(LBufferedFile& file, uint64_t n) {
  if (n > 8) {
    // An oversized payload is skipped, so the next read still starts after this element.
    file.Skip(static_cast<int64_t>(n));
    return 0;
  }
  uint64_t value = 0;
  for (uint64_t i = 0; i < n; ++i) value = (value << 8) | file.ReadByte();
  return value;
}

double ReadFloat(LBufferedFile& file, uint64_t n) {
  if (n != 4 && n != 8) {
    file.Skip(static_cast<int64_t>(n));
    return 0.0;
  }
  uint64_t bits = ReadUnsigned(file, n);
  if (n == 4) {
    // The four bytes sit in the low half of bits, so 3F 80 00 00 becomes 1.0.
    uint32_t narrow = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &narrow, 4);
    return f;
  }
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

bool IsTopLevelId(uint32_t id) {
  // The EBML header and the Segment stand at the file's root; the others are direct children of
  // the Segment.
  switch (id) {
    case kMkvSegment:
    case kMkvChapters:
    case kMkvSeekHead:
    case kMkvTags:
    case kMkvInfo:
    case kMkvTracks:
    case kMkvAttachments:
    case kMkvEbmlHeader:
    case kMkvCues:
    case kMkvCluster:
      return true;
    default:
      return false;
  }
}
