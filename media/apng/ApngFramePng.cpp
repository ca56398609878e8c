#include "media/apng/ApngFramePng.h"

#include <cstring>

#include "base/files/BufferedFile.h"
#include "media/apng/ApngReader.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kIhdr = 0x49484452, kFctl = 0x6663544C, kIdat = 0x49444154, kFdat = 0x66644154,
                   kIend = 0x49454E44;

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

void WritePngChunk(uint32_t type, uint8_t* destination, const uint8_t* data, uint32_t length) {
  PutBe32(destination, length);
  PutBe32(destination + 4, type);
  if (length > 0 && type != kIdat) std::memcpy(destination + 8, data, length);
  PutBe32(destination + 8 + length, PngCrc32(destination + 4, uint64_t(length) + 4));
}

bool AssembleApngFramePng(LBufferedFile& file, uint32_t width, uint32_t height, const uint8_t ihdrFields[5],
                          const std::vector<uint8_t>& headerChunks, std::vector<uint8_t>& out) {
  out.clear();
  const uint64_t size = file.GetSize();
  const uint64_t start = file.Tell();
  // The scan up to the next fcTL or IEND; each length must fit the bytes
  // left.
  uint64_t total = 0;
  bool fdat = false, first = true;
  for (;;) {
    uint8_t head[8];
    const uint64_t at = file.Tell();
    if (file.Read(head, 8) != 8) return false;
    const uint32_t length = Be32(head), type = Be32(head + 4);
    if (type == kFctl || type == kIend) {
      file.Seek(at);
      break;
    }
    if (uint64_t(length) + 4 > size - at - 8) return false;
    if (first) fdat = type == kFdat;
    first = false;
    // Other chunks between the frame's data chunks are passed over.
    if (type == (fdat ? kFdat : kIdat)) {
      if (fdat && length < 4) return false;
      total += fdat ? length - 4 : length;
    }
    file.Skip(int64_t(length) + 4);
  }
  if (total == 0 || total > 0x7FFFFFFFu) return false;
  const uint64_t end = file.Tell();
  out.resize(8 + 25 + headerChunks.size() + 12 + total + 12);
  uint8_t* data = out.data() + 8 + 25 + headerChunks.size() + 8;
  file.Seek(start);
  uint64_t placed = 0;
  while (placed < total) {
    uint8_t head[8];
    if (file.Read(head, 8) != 8) return false;
    uint32_t length = Be32(head);
    if (Be32(head + 4) != (fdat ? kFdat : kIdat)) {
      file.Skip(int64_t(length) + 4);
      continue;
    }
    if (fdat) {
      file.Skip(4);
      length -= 4;
    }
    if (length > total - placed || file.Read(data + placed, length) != length) return false;
    placed += length;
    file.Skip(4);
  }
  file.Seek(end);
  uint8_t* p = out.data();
  std::memcpy(p, kSignature, 8);
  uint8_t ihdr[13];
  PutBe32(ihdr, width);
  PutBe32(ihdr + 4, height);
  std::memcpy(ihdr + 8, ihdrFields, 5);
  WritePngChunk(kIhdr, p + 8, ihdr, 13);
  if (!headerChunks.empty()) std::memcpy(p + 33, headerChunks.data(), headerChunks.size());
  WritePngChunk(kIdat, data - 8, nullptr, uint32_t(total));
  WritePngChunk(kIend, data + total + 4, nullptr, 0);
  return true;
}
