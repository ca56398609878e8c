// The TGA reader: colour-mapped, true-colour and greyscale images, raw or
// run-length coded, in any of the four pixel orders; the buffer always ends
// up top row first.
#include <cstring>

#include "base/ByteOrder.h"
#include "base/ByteStream.h"
#include "base/ProgressSink.h"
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
      if (entryKind == 4 || entryKind == 5 || entryKind == 6) DecodeTgaValue(s, entryKind, nullptr, 0, table[entries]);
      ++entries;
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
  int32_t packetLeft = 0;
  bool repeat = false;
  uint8_t value[4] = {0, 0, 0, 255};
  for (int32_t y = 0; y < h.height; ++y) {
    int32_t row = topDown ? y : h.height - 1 - y;
    uint8_t* line = target.GetBits() + target.stride0 * static_cast<uint64_t>(row);
    for (int32_t i = 0; i < h.width; ++i) {
      int32_t x = rightToLeft ? h.width - 1 - i : i;
      uint8_t s[4];
      if (rle) {
        if (packetLeft == 0) {
          uint8_t head = 0;
          if (!in.Next(head)) return 2;
          packetLeft = (head & 0x7F) + 1;
          repeat = (head & 0x80) != 0;
          if (repeat) {
            if (!in.Read(s, b)) return 2;
            DecodeTgaValue(s, kind, table, entries, value);
          }
        }
        if (!repeat) {
          if (!in.Read(s, b)) return 2;
          DecodeTgaValue(s, kind, table, entries, value);
        }
        --packetLeft;
      } else {
        if (!in.Read(s, b)) return 2;
        DecodeTgaValue(s, kind, table, entries, value);
      }
      std::memcpy(line + static_cast<uint64_t>(x) * step, value, static_cast<size_t>(step));
    }
    if (!steps.Report(static_cast<double>(y + 1) / h.height)) return 1;
  }
  request.sourceBitDepth = h.depth;
  return 0;
}
