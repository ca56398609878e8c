// Wireless bitmaps (type 0): one bit a pixel, 1 white. The writer dithers
// with a regular pattern mixed with random thresholds, so that the share of
// white pixels follows the brightness.
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/PixelCopies.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"

namespace {

// Groups of 7 bits, most significant first; bits shifted out are lost.
int ReadWbmpInteger(LCodecByteReader& in, uint32_t& value) {
  value = 0;
  uint8_t b = 0;
  do {
    if (!in.Next(b)) return 2;
    // The bytes 0x81 0x00 give 1 first, then 1 * 128 + 0 = 128.
    value = (value << 7) | (b & 0x7F);
  } while (b & 0x80);
  return 0;
}

// The inverse of ReadWbmpInteger for values below 2^28, which the encoder checks: 320 becomes 0x82
// 0x40, and 0 still takes one byte.
void AppendWbmpInteger(std::vector<uint8_t>& out, uint32_t value) {
  int groups = 1;
  while (groups < 4 && (value >> (7 * groups)) != 0) ++groups;
  for (int g = groups - 1; g >= 0; --g) {
    out.push_back(static_cast<uint8_t>(((value >> (7 * g)) & 0x7F) | (g ? 0x80 : 0)));
  }
}

// Random numbers 0-32767, seeded once per thread.
uint32_t NextRandom() {
  thread_local std::minstd_rand generator(
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return static_cast<uint32_t>(generator()) & 0x7FFF;
}

}  // namespace

int DecodeWbmpImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"WBMP");
  LCodecByteReader in(request.stream);
  uint32_t type = 0, width = 0, height = 0;
  uint8_t fixed = 0;
  if (ReadWbmpInteger(in, type) != 0 || type != 0) return 2;
  if (!in.Next(fixed) || fixed != 0) return 2;
  if (ReadWbmpInteger(in, width) != 0 || ReadWbmpInteger(in, height) != 0) return 2;
  sink.SetProgress(0);
  if (sink.IsCancelled()) return 1;
  // Rows are padded to whole bytes: 10 pixels take 2.
  const uint64_t rowBytes = (uint64_t{width} + 7) / 8;
  // The rows must be in the data before the target is made.
  if (!FitsPixelBudget(width, height) || rowBytes * height > in.Remaining()) return 2;
  LImageBuffer& target = *request.target;
  if (!AllocateDecodeTarget(target, kPixelBgr24, width, height)) return 2;
  std::vector<uint8_t> row(rowBytes);
  LProgressSteps steps(sink);
  for (uint32_t y = 0; y < height; ++y) {
    if (!in.Read(row.data(), rowBytes)) return 2;
    uint8_t* px = target.GetBits() + target.stride0 * uint64_t{y};
    for (uint32_t x = 0; x < width; ++x, px += 3) {
      // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1.
      px[0] = px[1] = px[2] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    }
    if (!steps.Report(static_cast<double>(y + 1) / height)) return 1;
  }
  request.sourceBitDepth = 1;
  return 0;
}

int EncodeWbmpImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  ShowEncodingText(sink, u"WBMP");
  // Sizes are written in at most four groups of 7 bits.
  if (source.width >= (1 << 28) || source.height >= (1 << 28)) return 2;
  LImageBuffer bgr;
  if (!ConvertedCopy(source, bgr, kPixelBgr24)) return 2;
  std::vector<uint8_t> header{0, 0};
  AppendWbmpInteger(header, static_cast<uint32_t>(source.width));
  AppendWbmpInteger(header, static_cast<uint32_t>(source.height));
  if (!WriteCodecBytes(stream, header.data(), header.size())) return 2;
  std::vector<uint8_t> row((static_cast<size_t>(source.width) + 7) / 8);
  uint64_t index = 0;
  for (int32_t y = 0; y < source.height; ++y) {
    // The row buffer is reused and white pixels only set bits, so the old bits must go first; the
    // padding bits stay 0.
    std::memset(row.data(), 0, row.size());
    const uint8_t* px = bgr.GetBits() + bgr.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < source.width; ++x, px += 3, ++index) {
      // The bytes are blue, green and red; the weights add up to 1, so f runs from 0 to 1.
      double f = px[0] / 255.0 * 0.11 + px[1] / 255.0 * 0.59 + px[2] / 255.0 * 0.3;
      uint32_t r1 = NextRandom();
      bool white;
      // Nearly black and nearly white pixels are not dithered, which keeps stray dots out of them.
      if (f <= 0.1) {
        white = false;
      } else if (f >= 0.9) {
        white = true;
      } else {
        // Gives a period in which the white part q has the share f: f = 0.25 has p = 3 and q = 1,
        // so one pixel in 4; f = 0.75 has p = 1 and q = 3, so three in 4.
        double p = f < 0.5 ? (1 - f) / f : 1.0;
        double q = f < 0.5 ? 1.0 : f / (1 - f);
        double period = p + q;
        // The pixel's place within its period; index runs on over the row ends rather than
        // starting again at each row.
        double m = static_cast<double>(index) - static_cast<int32_t>(index / period) * period;
        uint32_t r2 = NextRandom();
        // One random bit picks for each pixel either the pattern (white when m lies in the white
        // part) or a random threshold from 0.25 to 0.75. Against the threshold f = 0.25 is never
        // white and f = 0.8 always is.
        white = (r2 & 0x4000) ? m < q : f > ((r1 % 1000) / 999.0 + 0.5) * 0.5;
      }
      if (white) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    if (!WriteCodecBytes(stream, row.data(), row.size())) return 2;
  }
  return 0;
}
