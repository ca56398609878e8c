// The TGA reader: colour-mapped, true-colour and greyscale images, raw or
// run-length coded, in any of the four pixel orders; the buffer always ends
// up top row first.
#include <cstring>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"

namespace {

struct LTgaHeader {
  uint8_t idLength;
  uint8_t colourMapType;
  uint8_t imageType;
  uint16_t firstEntry;
  uint16_t mapLength;
  uint8_t entrySize;
  uint16_t width;
  uint16_t height;
  uint8_t depth;
  uint8_t descriptor;
};

int ReadTgaHeader(LCodecByteReader& in, LTgaHeader& h) {
  uint8_t b[18];
  if (!in.Read(b, 18)) return 2;
  h = {b[0], b[1], b[2], LoadLE16(b + 3), LoadLE16(b + 5), b[7], LoadLE16(b + 12), LoadLE16(b + 14), b[16], b[17]};
  if (h.imageType >= 16 || h.width == 0 || h.height == 0) return 2;
  return 0;
}

// Pixel value kinds: 1 index, 2 grey, 3 grey and alpha, 4 sixteen-bit,
// 5 three bytes, 6 four bytes.
int PixelBytes(int32_t kind) {
  static const int kBytes[7] = {0, 1, 1, 2, 2, 3, 4};
  return kBytes[kind];
}

uint8_t Widen5(uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }

// One stored value as blue, green, red, alpha; an index past the table
// reads as opaque black.
void DecodeTgaValue(const uint8_t* s, int32_t kind, const uint8_t (*table)[4], uint32_t entries, uint8_t out[4]) {
  switch (kind) {
    case 1:
      if (s[0] < entries) std::memcpy(out, table[s[0]], 4);
      else out[0] = out[1] = out[2] = 0, out[3] = 255;
      break;
    case 2: out[0] = out[1] = out[2] = s[0], out[3] = 255; break;
    case 3: out[0] = out[1] = out[2] = s[0], out[3] = s[1]; break;
    case 4: {
      uint32_t v = LoadLE16(s);
      out[0] = Widen5(v & 31);
      out[1] = Widen5((v >> 5) & 31);
      out[2] = Widen5((v >> 10) & 31);
      out[3] = 255;
      break;
    }
    case 5: out[0] = s[0], out[1] = s[1], out[2] = s[2], out[3] = 255; break;
    default: std::memcpy(out, s, 4); break;
  }
}

// Run-length packets expanded into rows of stored values; a packet may
// continue on the next row.
class LTgaPackets {
 public:
  LTgaPackets(LCodecByteReader& in, int32_t valueBytes) : in_(in), b_(valueBytes) {}
  bool FillRow(uint8_t* out, int32_t pixels) {
    while (pixels > 0) {
      if (left_ == 0) {
        uint8_t head = 0;
        if (!in_.Next(head)) return false;
        left_ = (head & 0x7F) + 1;
        repeat_ = (head & 0x80) != 0;
        if (repeat_ && !in_.Read(value_, b_)) return false;
      }
      int32_t n = left_ < pixels ? left_ : pixels;
      if (repeat_) {
        for (int32_t i = 0; i < n; ++i) std::memcpy(out + i * b_, value_, static_cast<size_t>(b_));
      } else if (!in_.Read(out, static_cast<uint64_t>(n) * b_)) {
        return false;
      }
      out += n * b_;
      pixels -= n;
      left_ -= n;
    }
    return true;
  }

 private:
  LCodecByteReader& in_;
  int32_t b_;
  int32_t left_ = 0;
  bool repeat_ = false;
  uint8_t value_[4] = {};
};

}  // namespace

int DecodeTgaImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"TGA");
  LCodecByteReader in(request.stream);
  LTgaHeader h;
  if (ReadTgaHeader(in, h) != 0) return 2;
  const int32_t low = h.imageType & 7;
  const bool rle = (h.imageType & 8) != 0;
  const int32_t alphaBits = h.descriptor & 15;
  if (h.colourMapType > 1 || (h.colourMapType == 0 && h.mapLength != 0)) return 2;
  int32_t kind = 0;
  bool alpha = false;
  if (low == 1) {
    if (h.depth != 8 || h.colourMapType != 1 || h.mapLength == 0) return 2;
    if (h.entrySize != 15 && h.entrySize != 16 && h.entrySize != 24 && h.entrySize != 32) return 2;
    kind = 1;
    alpha = h.entrySize == 32;
  } else if (low == 2) {
    if (h.depth == 15 || h.depth == 16) kind = 4;
    else if (h.depth == 24) kind = 5;
    else if (h.depth == 32 && (alphaBits == 0 || alphaBits == 8)) kind = 6, alpha = alphaBits == 8;
    else return 2;
  } else if (low == 3) {
    if (h.depth == 8) kind = 2;
    else if (h.depth == 16) kind = 3, alpha = true;
    else return 2;
  } else {
    return 2;
  }
  uint8_t skip[256];
  if (!in.Read(skip, h.idLength)) return 2;
  // Only indexes 0-255 can occur: at most 256 entries are kept after the
  // skipped ones, the rest of the map is passed over. The whole map must be
  // in the data.
  uint8_t table[256][4];
  uint32_t entries = 0;
  if (h.colourMapType == 1 && h.mapLength != 0) {
    const uint32_t entryBytes = (h.entrySize + 7u) / 8u;
    if (uint64_t{h.mapLength} * entryBytes > in.Remaining()) return 2;
    const int32_t entryKind = entryBytes == 2 ? 4 : entryBytes == 3 ? 5 : 6;
    for (uint32_t i = 0; i < h.mapLength; ++i) {
      uint8_t s[4];
      in.Read(s, entryBytes);
      if (kind != 1 || i < h.firstEntry || entries == 256) continue;
      DecodeTgaValue(s, entryKind, nullptr, 0, table[entries++]);
    }
  }
  const int64_t pixels = int64_t{h.width} * h.height;
  const int32_t b = PixelBytes(kind);
  // Raw data must all be there; a packet covers at most 128 pixels.
  if (!rle && static_cast<uint64_t>(pixels) * b > in.Remaining()) return 2;
  if (rle && static_cast<uint64_t>(pixels) > in.Remaining() * 128) return 2;
  LImageBuffer& target = *request.target;
  if (!AllocateDecodeTarget(target, alpha ? kPixelBgra32 : kPixelBgr24, h.width, h.height)) return 2;
  const int32_t step = alpha ? 4 : 3;
  const bool topDown = (h.descriptor & 0x20) != 0;
  const bool rightToLeft = (h.descriptor & 0x10) != 0;
  sink.SetProgress(0);
  if (sink.IsCancelled()) return 1;
  LProgressSteps steps(sink);
  LTgaPackets packets(in, b);
  std::vector<uint8_t> stored(static_cast<size_t>(h.width) * b);
  for (int32_t y = 0; y < h.height; ++y) {
    // A row of stored values in file order, then each value decoded.
    if (!(rle ? packets.FillRow(stored.data(), h.width) : in.Read(stored.data(), stored.size()))) return 2;
    int32_t row = topDown ? y : h.height - 1 - y;
    uint8_t* line = target.GetBits() + target.stride0 * static_cast<uint64_t>(row);
    for (int32_t i = 0; i < h.width; ++i) {
      int32_t x = rightToLeft ? h.width - 1 - i : i;
      uint8_t value[4];
      DecodeTgaValue(stored.data() + static_cast<size_t>(i) * b, kind, table, entries, value);
      std::memcpy(line + static_cast<uint64_t>(x) * step, value, static_cast<size_t>(step));
    }
    if (!steps.Report(static_cast<double>(y + 1) / h.height)) return 1;
  }
  request.sourceBitDepth = h.depth;
  return 0;
}
