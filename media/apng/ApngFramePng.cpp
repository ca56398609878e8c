/*
 * Joins the data chunks of one animation frame into a PNG held in memory, going over the file
 * twice. The first pass adds up the data bytes and finds the chunk that ends the frame; the second
 * reads the data straight to its final place in the output. The other chunks are then written
 * around it, and the file is moved to the ending chunk. After a failure the file is left where
 * reading stopped.
 */
#include "media/apng/ApngFramePng.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/files/BufferedFile.h"
#include "media/apng/ApngReader.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kIhdrType = 0x49484452, kIdatType = 0x49444154, kFdatType = 0x66644154, kFctlType = 0x6663544C,
                   kIendType = 0x49454E44;
// Keeps the joined length within the 32-bit length field of the single IDAT chunk.
constexpr uint64_t kMaxFrameData = uint64_t{1} << 31;

// The next chunk's length and type; false at the file's end or when the
// chunk's data and CRC reach past it.
bool NextChunk(LBufferedFile& file, uint64_t fileSize, uint32_t* length, uint32_t* type) {
  uint8_t head[8];
  if (file.Read(head, 8) != 8) return false;
  *length = LoadBE32(head);
  *type = LoadBE32(head + 4);
  const uint64_t at = file.Tell();
  // Testing at <= fileSize first keeps the unsigned subtraction from wrapping; the 4 is the CRC.
  return at <= fileSize && uint64_t(*length) + 4 <= fileSize - at;
}

}  // namespace

bool WritePngChunk(uint32_t type, uint8_t* destination, const uint8_t* data, uint32_t length) {
  StoreBE32(destination, length);
  StoreBE32(destination + 4, type);
  if (length && type != kIdatType) std::memcpy(destination + 8, data, length);
  // Comes last because the CRC runs over the type and data bytes already in place. The chunk takes
  // length + 12 bytes.
  StoreBE32(destination + 8 + length, PngCrc32(destination + 4, uint64_t(length) + 4));
  return true;
}

bool BuildApngFramePng(LBufferedFile& file, uint64_t fileSize, const uint8_t ihdr[25], uint32_t frameWidth,
                       uint32_t frameHeight, const uint8_t* headerChunks, uint64_t headerLength,
                       std::vector<uint8_t>& png) {
  png.clear();
  const uint64_t start = file.Tell();
  uint32_t length = 0, type = 0;
  if (!NextChunk(file, fileSize, &length, &type)) return false;
  const uint32_t dataType = type == kFdatType ? kFdatType : kIdatType;
  const uint32_t skip = dataType == kFdatType ? 4 : 0;
  uint64_t total = 0;
  uint64_t stop = 0;
  for (;;) {
    if (type == kFctlType || type == kIendType) {
      // NextChunk has consumed the 8-byte head, so the chunk itself begins 8 bytes back.
      stop = file.Tell() - 8;
      break;
    }
    if (type == dataType) {
      if (length < skip) return false;
      total += length - skip;
      if (total > kMaxFrameData) return false;
    }
    file.Skip(int64_t(length) + 4);
    if (!NextChunk(file, fileSize, &length, &type)) return false;
  }
  if (total == 0) return false;
  const uint64_t idatAt = 8 + 25 + headerLength;
  // 57 is 8 for the signature, 25 for IHDR and 12 each for IDAT and IEND. With 1000 data bytes and
  // no header chunks, the data starts at 41, IEND at 1045, and the size is 1057.
  png.resize(total + headerLength + 57);
  file.Seek(start);
  uint64_t written = 0;
  while (written < total) {
    if (!NextChunk(file, fileSize, &length, &type)) break;
    if (type != dataType) {
      file.Skip(int64_t(length) + 4);
      continue;
    }
    file.Skip(skip);
    const uint64_t payload = length - skip;
    if (file.Read(png.data() + idatAt + 8 + written, payload) != payload) break;
    written += payload;
    file.Skip(4);
  }
  if (written != total) {
    png.clear();
    return false;
  }
  // The second pass stops after the last data chunk, and skipped chunks may still lie between it
  // and the frame's end.
  file.Seek(stop);
  uint8_t* out = png.data();
  std::memcpy(out, kSignature, 8);
  uint8_t header[13];
  // The bytes after the stored length and type; the first eight, width and height, are then
  // replaced by the frame's own.
  std::memcpy(header, ihdr + 8, 13);
  StoreBE32(header, frameWidth);
  StoreBE32(header + 4, frameHeight);
  WritePngChunk(kIhdrType, out + 8, header, 13);
  if (headerLength) std::memcpy(out + 33, headerChunks, headerLength);
  WritePngChunk(kIdatType, out + idatAt, nullptr, uint32_t(total));
  WritePngChunk(kIendType, out + idatAt + 12 + total, nullptr, 0);
  return true;
}
