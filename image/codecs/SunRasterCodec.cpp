// Sun raster: 1-, 8-, 24- and 32-bit images, raw or byte-run coded, with or
// without an RGB colour map; written as raw 24-bit rows.
#include <cstring>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/PixelCopies.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"

namespace {

constexpr uint32_t kSunRasterMagic = 0x59A66A95u;

// The members stand in file order and must all stay 32 bits wide, since the reader fills them by
// index from the first one.
struct LSunRasterHeader {
  uint32_t magic, width, height, depth, length, type, mapType, mapLength;
};

int ReadSunRasterHeader(LCodecByteReader& in, LSunRasterHeader& h) {
  uint8_t b[32];
  if (!in.Read(b, 32)) return 2;
  uint32_t* fields = &h.magic;
  for (int i = 0; i < 8; ++i) fields[i] = LoadBE32(b + 4 * i);
  return 0;
}

// Byte runs: 0x80 0 is one 0x80; 0x80 c v is c + 1 copies of v, which may
// run on into the next row.
class LSunRasterRuns {
 public:
  explicit LSunRasterRuns(LCodecByteReader& in) : in_(in) {}
  // Expands exactly length bytes, or returns false when the data ends first. What is left of a run
  // stays in pending_ and is used up before the next packet is read, so one object must serve all
  // rows in order.
  bool ReadRow(uint8_t* row, uint64_t length) {
    uint64_t at = 0;
    while (at < length) {
      if (pending_ > 0) {
        // With 10 copies pending and 4 bytes left in the row, 4 are written and 6 wait for the
        // next call.
        uint64_t n = pending_ < length - at ? pending_ : length - at;
        std::memset(row + at, value_, n);
        at += n;
        pending_ -= n;
        continue;
      }
      uint8_t b = 0;
      if (!in_.Next(b)) return false;
      if (b != 0x80) {
        row[at++] = b;
        continue;
      }
      uint8_t count = 0;
      if (!in_.Next(count)) return false;
      if (count == 0) {
        row[at++] = 0x80;
        continue;
      }
      if (!in_.Next(value_)) return false;
      // count is 1 to 255 here, so a run is 2 to 256 bytes long.
      pending_ = uint64_t{count} + 1;
    }
    return true;
  }

 private:
  LCodecByteReader& in_;
  uint64_t pending_ = 0;
  uint8_t value_ = 0;
};

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

int DecodeSunRasterImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"RAS");
  LCodecByteReader in(request.stream);
  LSunRasterHeader h;
  if (ReadSunRasterHeader(in, h) != 0) return 2;
  if (h.magic != kSunRasterMagic || h.type >= 4) return 2;
  const bool mapped = h.mapType == 1;
  if (h.mapType > 1) return 2;
  if (!(h.depth == 1 || h.depth == 8 || ((h.depth == 24 || h.depth == 32) && !mapped))) return 2;
  if (!FitsPixelBudget(h.width, h.height)) return 2;
  // The map must be in the data before it is held.
  if (h.mapLength > in.Remaining()) return 2;
  std::vector<uint8_t> map(h.mapLength);
  // Read even when the map type is 0, so that the pixel data starts at the right byte.
  if (!in.Read(map.data(), map.size())) return 2;
  // The map holds all reds, then all greens, then all blues, each entries long. Lengths that are
  // no multiple of 3 round down, which keeps the three lookups below inside the map.
  const uint64_t entries = h.mapLength / 3;
  // Row lengths in 64 bits: whole 16-bit words.
  const uint64_t rowBytes = (uint64_t{h.width} * h.depth + 15) / 16 * 2;
  // Five 24-bit pixels are 120 bits, rounded up to 8 words or 16 bytes; ten 1-bit pixels take 2
  // bytes.
  const uint64_t dataBytes = rowBytes * h.height;
  // A run of three bytes gives at most 256.
  if (dataBytes > in.Remaining() * (h.type == 2 ? 86 : 1)) return 2;
  LImageBuffer& target = *request.target;
  const bool alpha = h.depth == 32;
  if (!AllocateDecodeTarget(target, alpha ? kPixelBgra32 : kPixelBgr24, h.width, h.height)) return 2;
  std::vector<uint8_t> row(rowBytes);
  LSunRasterRuns runs(in);
  sink.SetProgress(0);
  LProgressSteps steps(sink);
  for (uint32_t y = 0; y < h.height; ++y) {
    bool ok = h.type == 2 ? runs.ReadRow(row.data(), rowBytes) : in.Read(row.data(), rowBytes);
    if (!ok) return 2;
    uint8_t* out = target.GetBits() + target.stride0 * uint64_t{y};
    for (uint32_t x = 0; x < h.width; ++x) {
      uint32_t value = 0;
      if (h.depth == 24) {
        std::memcpy(out + uint64_t{x} * 3, row.data() + uint64_t{x} * 3, 3);
        continue;
      }
      if (h.depth == 32) {
        std::memcpy(out + uint64_t{x} * 4, row.data() + uint64_t{x} * 4, 4);
        continue;
      }
      uint8_t* px = out + uint64_t{x} * 3;
      // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
      value = h.depth == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
      if (!mapped) {
        // Without a map a set bit is black and a clear one white, while 8-bit values are grey
        // levels as they stand.
        uint8_t grey = h.depth == 1 ? (value ? 0 : 255) : static_cast<uint8_t>(value);
        px[0] = px[1] = px[2] = grey;
      } else if (value < entries) {
        // The target is blue, green, red, so the map's first third goes to px[2].
        px[2] = map[value];
        px[1] = map[entries + value];
        px[0] = map[2 * entries + value];
      } else {
        px[0] = px[1] = px[2] = 0;  // no such entry: black
      }
    }
    // A false report means cancelled; the rows decoded so far stay in the target.
    if (!steps.Report(static_cast<double>(y + 1) / h.height)) return 1;
  }
  request.sourceBitDepth = 24;
  return 0;
}

int EncodeSunRasterImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  ShowEncodingText(sink, u"RAS");
  LImageBuffer bgr;
  if (!ConvertedCopy(source, bgr, kPixelBgr24)) return 2;
  const uint64_t pixelBytes = uint64_t{3} * static_cast<uint32_t>(source.width);
  // One pad byte for odd widths: 5 pixels are 15 bytes, stored as 16.
  const uint64_t rowBytes = pixelBytes + (source.width & 1);
  // The data length is stored: readers such as ImageMagick refuse a type 1
  // file whose length field is 0.
  const uint64_t length = rowBytes * static_cast<uint32_t>(source.height);
  // The header's length field has 32 bits, so larger pictures are refused before anything is
  // written.
  if (length > 0xFFFFFFFFu) return 2;
  uint8_t header[32];
  // In the order of LSunRasterHeader: after the length come type 1, map type 0 and map length 0.
  const uint32_t fields[8] = {kSunRasterMagic, static_cast<uint32_t>(source.width),
                              static_cast<uint32_t>(source.height), 24, static_cast<uint32_t>(length), 1, 0, 0};
  for (int i = 0; i < 8; ++i) PutBE32(header + 4 * i, fields[i]);
  if (!WriteCodecBytes(stream, header, 32)) return 2;
  // The pad byte is zeroed once here and stays so, as each row copies only pixelBytes over it.
  std::vector<uint8_t> row(rowBytes, 0);
  for (int32_t y = 0; y < source.height; ++y) {
    std::memcpy(row.data(), bgr.GetBits() + bgr.stride0 * static_cast<uint64_t>(y), pixelBytes);
    if (!WriteCodecBytes(stream, row.data(), row.size())) return 2;
  }
  sink.SetProgress(1.0);
  return 0;
}
