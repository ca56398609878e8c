// The PCX reader: 1 bit in one to four planes, 8 bits in one plane with the
// palette after the data, 8 bits in three planes; run-length coded or not.
#include <cstring>
#include <utility>

#include "base/bytes/ByteOrder.h"
#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"

namespace {

// Sixteen entries of three bytes, red first like the file's own palettes, enough for the indexes
// 0..15 of four 1-bit planes.
constexpr uint8_t kBuiltInPalette[48] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

// The header fields the decoder uses. The corner coordinates are inclusive, and lineBytes is the
// length of one plane's line, padding included.
struct LPcxHeader {
  uint8_t version = 0;
  uint8_t encoding = 0;
  uint8_t bits = 0;
  uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  uint16_t xDpi = 0, yDpi = 0;
  uint8_t palette[48] = {};
  uint8_t planes = 0;
  uint16_t lineBytes = 0;
};

int ReadPcxHeader(LCodecByteReader& in, LPcxHeader& h) {
  uint8_t b[128];
  // The fields used end at byte 67, so only these 68 bytes are required; the second read moves on
  // to the pixel data at byte 128.
  if (!in.Read(b, 68)) return 2;
  in.Read(b + 68, 60);  // the rest is not used
  h.version = b[1];
  h.encoding = b[2];
  h.bits = b[3];
  h.xMin = LoadLE16(b + 4);
  h.yMin = LoadLE16(b + 6);
  h.xMax = LoadLE16(b + 8);
  h.yMax = LoadLE16(b + 10);
  h.xDpi = LoadLE16(b + 12);
  h.yDpi = LoadLE16(b + 14);
  std::memcpy(h.palette, b + 16, 48);
  h.planes = b[65];
  h.lineBytes = LoadLE16(b + 66);
  return 0;
}

}  // namespace

// Expands the coded bytes line by line and plane by plane into a BGR picture. Indexed pictures
// keep each pixel's index in its red byte until a last pass looks up the colours. Returns 0 when
// decoded, 1 when cancelled, 2 on bad data.
int DecodePcxImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"PCX");
  LCodecByteReader in(request.stream);
  LPcxHeader h;
  if (ReadPcxHeader(in, h) != 0) return 2;
  if (h.version == 1 || h.version > 5) return 2;
  if (h.bits == 1 ? (h.planes < 1 || h.planes > 4) : h.bits == 8 ? (h.planes != 1 && h.planes != 3) : true) return 2;
  if (h.xMax < h.xMin || h.yMax < h.yMin) return 2;
  // Both corners belong to the picture: 0 to 639 is 640 pixels.
  const int32_t width = h.xMax - h.xMin + 1;
  const int32_t height = h.yMax - h.yMin + 1;
  // A line may be longer than the pixels need but not shorter: 10 pixels of 1 bit need 2 bytes.
  if (h.lineBytes < (h.bits == 1 ? (width + 7) / 8 : width)) return 2;
  // The coded data must be able to hold the image: a run covers at most 63
  // bytes, an uncoded file stores every byte.
  const uint64_t dataBytes = uint64_t{h.lineBytes} * h.planes * static_cast<uint64_t>(height);
  if (!FitsPixelBudget(width, height) || dataBytes > in.Remaining() * (h.encoding ? 63 : 1)) return 2;
  LImageBuffer& target = *request.target;
  if (!AllocateDecodeTarget(target, kPixelBgr24, width, height)) return 2;
  target.Clear();  // what short data leaves out stays black
  // The product is cut, not rounded: 72 dpi becomes 2834 pixels per metre.
  SetDecodedResolution(target, static_cast<int32_t>(h.xDpi * 39.37007874015748),
                       static_cast<int32_t>(h.yDpi * 39.37007874015748));
  if (h.xDpi == 0 || h.yDpi == 0) target.aspectNum = target.aspectDen = 1;
  else {
    // Euclid's algorithm leaves the greatest common divisor in a. 100 by 200 dpi gives 100, so the
    // aspect is 2 to 1.
    int32_t a = h.yDpi, b = h.xDpi;
    while (b) a %= b, std::swap(a, b);
    target.aspectNum = h.yDpi / a;
    target.aspectDen = h.xDpi / a;
  }
  sink.SetProgress(0);
  if (sink.IsCancelled()) return 1;
  LProgressSteps steps(sink);
  // The run lives outside the loops because it may continue into the next plane or row.
  int32_t run = 0;
  uint8_t value = 0;
  bool ended = false;
  for (int32_t y = 0; y < height && !ended; ++y) {
    uint8_t* row = target.GetBits() + target.stride0 * static_cast<uint64_t>(y);
    for (int32_t plane = 0; plane < h.planes && !ended; ++plane) {
      int32_t x = 0;
      for (int32_t i = 0; i < h.lineBytes; ++i) {
        // A loop rather than a test, because a coded run may have length 0; its value byte is
        // consumed and the next packet is read.
        while (run == 0) {
          uint8_t head = 0;
          if (!in.Next(head)) {
            ended = true;  // data cut short: the rest stays black
            break;
          }
          if (h.encoding == 0 || head < 0xC0) {
            run = 1;
            value = head;
          } else {
            // The low six bits are the count: 0xC5 followed by 0x10 stands for five bytes of 0x10.
            run = head & 0x3F;
            if (!in.Next(value)) return 2;
          }
        }
        if (ended) break;
        // Padding bytes past the width are consumed from the run but not stored.
        if (x < width) {
          if (h.bits == 1) {
            // The highest bit is the leftmost pixel. With several planes, each adds one bit of the
            // index: planes 0 and 2 set give index 5.
            for (int32_t bit = 7; bit >= 0 && x < width; --bit, ++x) {
              uint8_t set = (value >> bit) & 1;
              uint8_t* px = row + static_cast<uint64_t>(x) * 3;
              if (h.planes == 1) px[0] = px[1] = px[2] = set ? 255 : 0;
              else if (plane == 0) px[2] = set;
              else px[2] |= static_cast<uint8_t>(set << plane);
            }
          } else {
            // A single plane stores its index in the red byte; of three planes, plane 0 is red and
            // goes to byte 2, plane 2 is blue and goes to byte 0.
            row[static_cast<uint64_t>(x) * 3 + (h.planes == 1 ? 2 : 2 - plane)] = value;
            ++x;
          }
        }
        --run;
      }
    }
    // A run that reaches past the last row means the data does not fit the header.
    if (y == height - 1 && run > 0) return 2;
    if (!steps.Report(static_cast<double>(y + 1) / height)) return 1;
  }
  const uint8_t* palette = nullptr;
  uint8_t big[768] = {};
  if (h.bits == 8 && h.planes == 1) {
    uint8_t marker = 0;
    // The palette must follow the pixel data directly, behind a byte of 12. A single-plane 8-bit
    // file whose pixel data is cut short therefore fails here.
    if (!in.Next(marker) || marker != 12) return 2;
    in.Read(big, 768);  // a short palette leaves black entries
    palette = big;
  } else if (h.bits == 1 && h.planes > 1) {
    palette = h.version == 3 ? kBuiltInPalette : h.palette;
  }
  if (palette) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* px = target.GetBits() + target.stride0 * static_cast<uint64_t>(y);
      for (int32_t x = 0; x < width; ++x, px += 3) {
        // The entry is found before px[2], which holds the index, is overwritten. Entries are red
        // first and pixels blue first, hence the crossed copy.
        const uint8_t* e = palette + 3 * px[2];
        px[0] = e[2];
        px[1] = e[1];
        px[2] = e[0];
      }
    }
  }
  request.sourceBitDepth = h.planes * h.bits;
  return 0;
}
