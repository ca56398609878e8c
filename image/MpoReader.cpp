/*
 * Reads the second picture of a multi-picture JPEG file. DecodeMpoImage lets ReadMpoIndex walk the
 * JPEG segments to the "MPF" block and collect sizes and positions, then DecodeMpoPicture loads
 * picture 1 into memory and passes it to the shared JPEG decoder. An LMpoIndex carries the stream
 * and the arrays between the two steps, so the index must be read first. The stream has to stand
 * at the start of the file, because positions are absolute.
 */
#include "image/MpoReader.h"

#include "base/bytes/ByteStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/media/PixelSizes.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"
#include "image/JpegSupport.h"

// The index owns both arrays, so the early returns of the reader and the decoder need no clean-up
// of their own.
LMpoIndex::~LMpoIndex() {
  CheckedFree(sizes);
  CheckedFree(positions);
}

// The value counts only when the result is true. Bytes 01 02 give 0x0201 in little-endian order
// and 0x0102 otherwise.
bool ReadStreamU16(LByteStream* stream, bool little, uint32_t& value) {
  uint8_t b[2];
  bool ok = ReadStreamBytes(stream, b, 2);
  value = little ? b[0] | (b[1] << 8) : (b[0] << 8) | b[1];
  return ok;
}

bool ReadStreamU32(LByteStream* stream, bool little, uint32_t& value) {
  uint8_t b[4];
  bool ok = ReadStreamBytes(stream, b, 4);
  // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would not
  // fit a signed int.
  value = little ? b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24)
                 : (uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  return ok;
}

int ReadMpoIndex(LMpoIndex& index, LProgressSink& sink) {
  LByteStream* s = index.stream;
  if (sink.IsCancelled()) return 1;
  uint32_t soi;
  if (!ReadStreamU16(s, false, soi) || soi != 0xFFD8) return 2;
  const uint64_t size = StreamSize(s);
  for (;;) {
    if (sink.IsCancelled()) return 1;
    uint32_t marker, length;
    // JPEG markers and lengths are big-endian, whatever order the MPF block uses later.
    if (!ReadStreamU16(s, false, marker) || !ReadStreamU16(s, false, length)) return 2;
    uint64_t skip;
    // A segment length includes its own two bytes, so length 100 leaves 98 to skip, or 94 once the
    // four tag bytes are read. APP2 also holds other data such as colour profiles, hence the tag
    // test.
    if (marker == 0xFFE2) {
      uint8_t tag[4];
      if (!ReadStreamBytes(s, tag, 4)) return 2;
      if (tag[0] == 'M' && tag[1] == 'P' && tag[2] == 'F' && tag[3] == 0) break;
      skip = length >= 6 ? length - 6 : 0;  // never backwards
    } else {
      skip = length >= 2 ? length - 2 : 0;
    }
    // Reaching the end without an MPF block means a plain JPEG, which fails here.
    if (!SkipStream(s, skip) || StreamPosition(s) >= size) {
      if (sink.IsCancelled()) return 1;
      sink.SetProgress(1.0);
      return 2;
    }
  }
  if (sink.IsCancelled()) return 1;
  sink.SetProgress(0.2);
  // The position right after the tag is the base of the offsets stored in the block.
  const uint64_t header = StreamPosition(s);
  uint8_t order[4];
  uint32_t offset;
  if (!ReadStreamBytes(s, order, 4)) return 2;
  bool little = order[0] == 'I' && order[1] == 'I' && order[2] == 0x2A && order[3] == 0;
  if (!ReadStreamU32(s, little, offset)) return 2;
  SeekStream(s, header + offset);
  uint32_t entries;
  if (!ReadStreamU16(s, little, entries)) return 2;
  uint32_t count = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t tag;
    if (!ReadStreamU16(s, little, tag)) return 2;
    // A directory entry has 12 bytes. After the tag, 0xB001 skips the type and count (6 bytes) and
    // reads the picture count; other tags skip the remaining 10.
    if (tag == 0xB001) {
      if (!SkipStream(s, 6) || !ReadStreamU32(s, little, count)) return 2;
    } else if (!SkipStream(s, 10)) {
      return 2;
    }
  }
  if (sink.IsCancelled()) return 1;
  sink.SetProgress(0.5);
  // Each picture needs a 16-byte entry: more than the data could hold is
  // damaged, not a reason to allocate.
  if (uint64_t{count} * 16 > size) return 2;
  index.pictureCount = count;
  // The extra 4 bytes keep the request above zero when the count is 0.
  index.sizes = static_cast<uint32_t*>(AllocIfMemoryAvailable(uint64_t{count} * 4 + 4));
  index.positions = static_cast<uint32_t*>(AllocIfMemoryAvailable(uint64_t{count} * 4 + 4));
  if (!index.sizes || !index.positions) return 2;
  // Passes the link to the next directory; the 16-byte picture entries are taken to follow
  // directly.
  if (!SkipStream(s, 4)) return 2;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t pictureSize, pictureOffset;
    if (!SkipStream(s, 4) || !ReadStreamU32(s, little, pictureSize) || !ReadStreamU32(s, little, pictureOffset))
      return 2;
    index.sizes[i] = pictureSize;
    // The first picture starts the file. Others count from the header: offset 3000 with the header
    // at 500 gives 3500.
    index.positions[i] = i == 0 ? 0 : static_cast<uint32_t>(pictureOffset + header);
    if (!SkipStream(s, 4)) return 2;
  }
  index.indexRead = 1;
  if (sink.IsCancelled()) return 1;
  sink.SetProgress(1.0);
  return 0;
}

int DecodeMpoPicture(LMpoIndex& index, LProgressSink& sink, LImageBuffer& target) {
  if (sink.IsCancelled()) return 1;
  if (index.pictureCount <= 1) return 2;
  uint32_t pictureSize = index.sizes[1];
  if (pictureSize == 0) return 2;
  LByteStream* s = index.stream;
  uint64_t position = index.positions[1];
  // The first test keeps the subtraction from wrapping. With 1000 bytes and position 900, a size
  // of 200 exceeds the remaining 100 and is refused.
  if (position >= StreamSize(s) || pictureSize > StreamSize(s) - position) return 2;
  uint8_t* block = static_cast<uint8_t*>(AllocIfMemoryAvailable(pictureSize));
  if (!block) return 2;
  SeekStream(s, position);
  int result = 2;
  if (ReadStreamBytes(s, block, pictureSize)) {
    // From here a cancel skips the decode and must report 1, while a failed read keeps the 2.
    result = 1;
    if (!sink.IsCancelled()) {
      sink.SetProgress(0.2);
      LSubProgressSink sub(&sink, 0.2, 0.8);
      ShowDecodingText(sub, u"JPEG");
      LJpegDecodeOut out{&target};
      result = DecodeJpegMemory(sub, block, pictureSize, out);
      if (result == 0 && sink.IsCancelled()) result = 1;
      if (result == 0) sink.SetProgress(1.0);
    }
  }
  CheckedFree(block);
  return result;
}

int DecodeMpoImage(LProgressSink& sink, LImageCodecRequest& request) {
  LMpoIndex index(request.stream);
  int result = ReadMpoIndex(index, sink);
  if (result != 0) return result;
  result = DecodeMpoPicture(index, sink, *request.target);
  // Taken from the decoded format, not from the component count that DecodeJpegImage reports.
  if (result == 0) request.sourceBitDepth = BitsPerPixel(request.target->format);
  return result;
}
