// The PSD reader: the merged image of a version 1 document in greyscale,
// indexed, RGB or CMYK at 8 or 16 bits per channel, raw or PackBits.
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

// The fixed header's fields; channels counts the planes in the file, which may be more than the
// decoder uses.
struct LPsdHeader {
  uint16_t channels = 0;
  int32_t height = 0;
  int32_t width = 0;
  uint16_t bits = 0;
  uint16_t mode = 0;
};

int ReadPsdHeader(LCodecByteReader& in, LPsdHeader& h) {
  uint8_t b[26];
  if (!in.Read(b, 26)) return 2;
  static const uint8_t kZero[6] = {};
  if (std::memcmp(b, "8BPS", 4) != 0 || LoadBE16(b + 4) != 1 || std::memcmp(b + 6, kZero, 6) != 0) return 2;
  h.channels = LoadBE16(b + 12);
  // A stored value of 2^31 or more turns negative here and is refused by the range test below.
  h.height = static_cast<int32_t>(LoadBE32(b + 14));
  h.width = static_cast<int32_t>(LoadBE32(b + 18));
  h.bits = LoadBE16(b + 22);
  h.mode = LoadBE16(b + 24);
  if (h.channels < 1 || h.channels > 24) return 2;
  if (h.height < 1 || h.height > 30000 || h.width < 1 || h.width > 30000) return 2;
  if (h.bits != 1 && h.bits != 8 && h.bits != 16) return 2;
  return 0;
}

// A section length is unsigned; one that passes the end of the data fails.
bool SkipPsdSection(LCodecByteReader& in) {
  uint8_t b[4];
  if (!in.Read(b, 4)) return false;
  uint64_t n = LoadBE32(b);
  return in.Skip(n);
}

// The file holds 256 reds, then 256 greens, then 256 blues. Entries are built blue first so that
// one can be copied straight into a pixel.
int ReadPsdPalette(LCodecByteReader& in, uint8_t palette[256][3]) {
  uint8_t b[768];
  if (!in.Read(b, 4) || LoadBE32(b) != 768 || !in.Read(b, 768)) return 2;
  for (int i = 0; i < 256; ++i) {
    palette[i][2] = b[i];
    palette[i][1] = b[256 + i];
    palette[i][0] = b[512 + i];
  }
  return 0;
}

// The merged data after PackBits expansion; runs cross rows and channels.
class LPsdSampleReader {
 public:
  // run is 0 for packed data, so the first read opens a packet. For raw data it is the total byte
  // count, which makes the whole picture one literal and no byte is taken as a control byte.
  LPsdSampleReader(LCodecByteReader& in, int64_t run) : in_(in), run_(run) {}
  // run_ holds the state: above 0 it counts literal bytes still to read, below 0 copies of repeat_
  // still to give, and at 0 a new packet must be opened.
  bool ReadByte(uint8_t& out) {
    while (run_ == 0) {
      uint8_t control = 0;
      if (!in_.Next(control)) return false;
      int32_t b = static_cast<int8_t>(control);
      // -128 is a packet without data; the loop takes the next control byte.
      if (b == -128) continue;
      if (b <= 0) {
        if (!in_.Next(repeat_)) return false;
        // A control of -2 gives -3, three copies. Below, a control of 5 gives six literal bytes.
        run_ = b - 1;
      } else {
        run_ = b + 1;
      }
    }
    if (run_ < 0) {
      ++run_;
      out = repeat_;
      return true;
    }
    --run_;
    return in_.Next(out);
  }
  // n bytes of the expanded data.
  bool ReadBytes(uint8_t* out, uint64_t n) {
    while (n > 0) {
      // ReadByte opens the next packet and gives its first byte; the rest of the packet is then
      // handled in blocks.
      if (run_ == 0) {
        uint8_t first = 0;
        if (!ReadByte(first)) return false;
        *out++ = first;
        --n;
        continue;
      }
      uint64_t take = static_cast<uint64_t>(run_ < 0 ? -run_ : run_);
      if (take > n) take = n;
      if (run_ < 0) {
        std::memset(out, repeat_, take);
        run_ += static_cast<int64_t>(take);
      } else {
        if (!in_.Read(out, take)) return false;
        run_ -= static_cast<int64_t>(take);
      }
      out += take;
      n -= take;
    }
    return true;
  }

 private:
  LCodecByteReader& in_;
  int64_t run_;
  uint8_t repeat_ = 0;
};

}  // namespace

// Reads the header and palette, chooses how many channels to use, skips to the merged data and
// writes it into the target one plane after another. Returns 0 when decoded, 1 when cancelled, 2
// on bad or unsupported data; data that ends early is a failure.
int DecodePsdImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"PSD");
  LCodecByteReader in(request.stream);
  LPsdHeader h;
  if (ReadPsdHeader(in, h) != 0) return 2;
  uint8_t palette[256][3] = {};
  // In indexed mode this section is the palette; in the other modes its contents are passed over.
  if (h.mode == 2) {
    if (ReadPsdPalette(in, palette) != 0) return 2;
  } else if (!SkipPsdSection(in)) {
    return 2;
  }
  const bool deep = h.bits == 8 || h.bits == 16;
  int32_t format = kPixelBgr24;
  int32_t n = 0;
  switch (h.mode) {
    case 1:
      if (!deep) return 2;
      // n is the number of planes used, alpha included when there is one. Further planes come
      // later in the file, so they are simply not read.
      n = h.channels >= 2 ? 2 : 1;
      break;
    case 2:
      if (h.bits != 8 || h.channels != 1) return 2;
      n = 1;
      break;
    case 3:
      if (!deep || h.channels < 3) return 2;
      n = h.channels >= 4 ? 4 : 3;
      break;
    case 4:
      if (!deep || h.channels < 4) return 2;
      n = h.channels >= 5 ? 5 : 4;
      break;
    default: return 2;
  }
  if ((h.mode == 1 && n == 2) || (h.mode == 3 && n == 4) || (h.mode == 4 && n == 5)) format = kPixelBgra32;
  // Two more sections, each with its own length, lie between the colour data and the merged image.
  if (!SkipPsdSection(in) || !SkipPsdSection(in)) return 2;
  uint8_t b[2];
  if (!in.Read(b, 2)) return 2;
  const uint16_t compression = LoadBE16(b);
  if (compression > 1) return 2;
  const uint64_t sampleBytes = h.bits / 8u;
  const uint64_t rowBytes = static_cast<uint64_t>(h.width) * sampleBytes;
  const uint64_t planeBytes = rowBytes * static_cast<uint64_t>(h.height);
  int64_t run = 0;
  if (compression == 1) {
    // The row length table covers all channels, even those not used. Its values are not needed,
    // because the packets are expanded as one continuous stream.
    if (!in.Skip(uint64_t{h.channels} * static_cast<uint64_t>(h.height) * 2)) return 2;
    // A PackBits packet of two bytes gives at most 128.
    if (planeBytes * n > in.Remaining() * 64) return 2;
  } else {
    run = static_cast<int64_t>(planeBytes * n);
    if (planeBytes * n > in.Remaining()) return 2;
  }
  LImageBuffer& target = *request.target;
  if (!AllocateDecodeTarget(target, format, h.width, h.height)) return 2;
  if (format == kPixelBgra32) target.Clear();
  sink.SetProgress(0);
  if (sink.IsCancelled()) return 1;
  LPsdSampleReader samples(in, run);
  LProgressSteps steps(sink);
  const int32_t step = format == kPixelBgra32 ? 4 : 3;
  // Each row of each plane counts equally: 3 planes of 100 rows make 300 steps.
  const double rowShare = 1.0 / (static_cast<double>(n) * h.height);
  double fraction = 0;
  std::vector<uint8_t> row(rowBytes);
  for (int32_t c = 0; c < n; ++c) {
    for (int32_t y = 0; y < h.height; ++y) {
      // A row of samples; with 16 bits the first (most significant) byte.
      if (!samples.ReadBytes(row.data(), rowBytes)) return 2;
      uint8_t* px = target.GetBits() + target.stride0 * static_cast<uint64_t>(y);
      const uint8_t* s = row.data();
      // s moves on by a whole sample, so with 16 bits the low byte is passed over.
      for (int32_t x = 0; x < h.width; ++x, px += step, s += sampleBytes) {
        if (h.mode == 1) {
          if (c == 0) px[0] = px[1] = px[2] = *s;
          else px[3] = *s;
        } else if (h.mode == 2) {
          std::memcpy(px, palette[*s], 3);
        } else if (c < 3) {
          // Planes come red, green, blue, and the pixel is blue first. In mode 4 these bytes hold
          // the first three inks until the fourth plane arrives.
          px[2 - c] = *s;
        } else if (h.mode == 4 && c == 3) {
          // Multiplies each colour by the black plane and divides by 255 without a division: 255
          // with 255 gives exactly 255, 128 with 128 gives 64. It relies on the first three planes
          // being complete.
          for (int i = 0; i < 3; ++i) px[i] = static_cast<uint8_t>((px[i] * *s * 257u + 255u) >> 16);
        } else {
          px[3] = *s;
        }
      }
      fraction += rowShare;
      if (!steps.Report(fraction)) return 1;
    }
  }
  // Counts every channel in the file: five channels of 8 bits report 40, even where only four are
  // decoded.
  request.sourceBitDepth = h.channels * h.bits;
  return 0;
}
