/*
 * Finds the eXIf chunk of a PNG and passes its block to ReadExifOrientation, once over bytes in
 * memory and once through a file reader. Both walks check the signature, then step from chunk to
 * chunk by the big-endian length until eXIf, IEND or the end of the data, and fall back to
 * orientation 1.
 */
#include "image/PngExif.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/files/BufferedFile.h"
#include "image/ExifOrientation.h"

int32_t ReadPngExifOrientation(const uint8_t* data, uint64_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return 1;
  uint64_t position = 8;
  // A chunk takes at least 12 bytes: length, type and checksum, 4 each.
  while (position + 12 <= size) {
    const uint8_t* chunk = data + position;
    uint64_t length = (uint64_t{chunk[0]} << 24) | (chunk[1] << 16) | (chunk[2] << 8) | chunk[3];
    // The length counts the data alone. A 13-byte chunk at position 8 puts the next one at 8 + 13
    // + 12 = 33.
    uint64_t next = position + length + 12;
    if (next > size || std::memcmp(chunk + 4, "IEND", 4) == 0) return 1;
    if (std::memcmp(chunk + 4, "eXIf", 4) == 0) {
      if (length < 8) return 1;
      const uint8_t* block = chunk + 8;
      uint64_t n = std::min<uint64_t>(length, 1048576);
      // The block may begin with a 6-byte "Exif" marker, which is cut off; 14 is that marker plus
      // the 8 bytes of a TIFF header.
      if (n >= 14 && std::memcmp(block, "Exif\0\0", 6) == 0) {
        block += 6;
        n -= 6;
      }
      return ReadExifOrientation(block, n);
    }
    position = next;
  }
  return 1;
}

uint16_t GetPngOrientation(LBufferedFile& reader) {
  uint64_t start = reader.Tell();
  reader.Seek(0);
  int32_t orientation = 1;
  uint8_t head[8];
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (reader.Read(head, 8) == 8 && std::memcmp(head, kSignature, 8) == 0) {
    while (reader.Read(head, 8) == 8 && std::memcmp(head + 4, "IEND", 4) != 0) {
      uint64_t length = (uint64_t{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
      if (std::memcmp(head + 4, "eXIf", 4) != 0) {
        // The 8 header bytes are already read, so the data and the 4-byte checksum remain to be
        // passed.
        reader.Skip(static_cast<int64_t>(length) + 4);
        continue;
      }
      // The EXIF block is read whole only up to 1 MiB.
      std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(length, 1048576)));
      if (reader.Read(block.data(), block.size()) != block.size()) break;
      uint64_t skip = block.size() >= 14 && std::memcmp(block.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
      orientation = ReadExifOrientation(block.data() + skip, block.size() - skip);
      break;
    }
  }
  reader.Seek(start);
  return static_cast<uint16_t>(orientation);
}
