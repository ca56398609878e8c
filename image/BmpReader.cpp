/*
 * Decodes BMP files and bare DIBs into an image buffer. DecodeBmpImage reads the file header and
 * passes the pixel position to DecodeDib, which takes header, masks and palette in stream order,
 * checks them, allocates the target and runs DecodeRows or DecodeRle. LDibDecoder carries the
 * state these share. The int results are 0 for success, 1 for a cancelled run and 2 for refused
 * data or a failed allocation.
 */
#include "image/BmpReader.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/bytes/ByteStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"

namespace {

// Buffered bytes of the RLE pair stream.
class LStreamBytes {
 public:
  explicit LStreamBytes(LByteStream* stream) : stream_(stream) {}
  // Reads ahead by up to 4096 bytes, so the stream's own position may lie beyond the last byte
  // handed out. A short read still delivers what came; only an empty one ends the data.
  bool Next(uint8_t& byte) {
    if (at_ == filled_) {
      uint64_t done = 0;
      stream_->Read(buffer_, sizeof buffer_, &done);
      filled_ = static_cast<uint32_t>(done);
      at_ = 0;
      if (filled_ == 0) return false;
    }
    byte = buffer_[at_++];
    return true;
  }

 private:
  LByteStream* stream_;
  uint8_t buffer_[4096];
  uint32_t at_ = 0;
  uint32_t filled_ = 0;
};

struct LChannelMask {
  uint32_t mask = 0;
  // 33 is no valid bit number and marks that Set has not met a set bit yet.
  int32_t low = 33;
  int32_t high = 0;

  void Set(uint32_t m) {
    mask = m;
    low = 33;
    high = 0;
    for (int32_t bit = 0; bit < 32; ++bit) {
      if (m & (1u << bit)) {
        if (low == 33) low = bit;
        high = bit;
      }
    }
  }
  // The channel's bits scaled to 0..255; 64-bit so that wide masks cannot
  // overflow.
  bool Extract(uint32_t pixel, uint8_t& out) const {
    // Without a mask, out keeps its value; DecodeRows relies on this to keep alpha at 255.
    if (!mask) return false;
    uint64_t v = 0;
    int32_t n = 0;
    for (int32_t bit = low; bit <= high; ++bit) {
      // Packs the masked bits together, so masks with gaps work too. Mask 1010 and pixel 1000
      // (binary) give v = 2, n = 2 and top = 3, hence (510 + 1) / 3 = 170.
      if (mask & (1u << bit)) v |= uint64_t{(pixel >> bit) & 1} << n++;
    }
    uint64_t top = (uint64_t{1} << n) - 1;
    out = static_cast<uint8_t>((v * 255 + top / 2) / top);
    return true;
  }
};

struct LDibDecoder {
  LDibHeader header;
  bool core = false;
  bool topDown = false;
  int32_t height = 0;
  // Blue is in the lowest byte, then green and red; PutIndex drops the fourth byte.
  uint32_t palette[256] = {};
  LChannelMask masks[4];  // blue, green, red, alpha
  uint8_t holder[4] = {0, 0, 0, 255};
  LImageBuffer* target = nullptr;
  int32_t pixelBytes = 3;

  uint8_t* Row(int32_t fileRow) {
    // Files store the bottom row first unless the height is negative: with height 10, file row 0
    // goes to image row 9.
    int32_t row = topDown ? fileRow : height - 1 - fileRow;
    return target->GetBits() + target->stride0 * static_cast<uint64_t>(row);
  }
  void PutIndex(uint8_t* at, uint32_t index) {
    // An index past the table reads as black.
    uint32_t c = index < header.coloursUsed ? palette[index] : 0;
    at[0] = static_cast<uint8_t>(c);
    at[1] = static_cast<uint8_t>(c >> 8);
    at[2] = static_cast<uint8_t>(c >> 16);
  }
};

// Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
uint64_t StoredRowBytes(int64_t width, int32_t bits) { return (((width * bits + 7) / 8) + 3) & ~uint64_t{3}; }

int DecodeRows(LProgressSink& sink, LDibDecoder& d, LByteStream* stream) {
  const int32_t w = d.header.width;
  const int32_t bits = d.header.bitCount;
  const uint64_t rowBytes = StoredRowBytes(w, bits);
  uint8_t* row = static_cast<uint8_t*>(CheckedMalloc(rowBytes));
  if (!row) return 2;
  LProgressSteps steps(sink);
  double fraction = 0.0;
  for (int32_t y = 0; y < d.height; ++y) {
    uint8_t* out = d.Row(y);
    if (d.header.compression == 0 && bits >= 24) {
      // Reads straight into the target, padding included, so its stride must be at least rowBytes.
      ReadStreamBytes(stream, out, rowBytes);  // short data reads as zero
    } else {
      ReadStreamBytes(stream, row, rowBytes);
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* px = out + static_cast<uint64_t>(x) * d.pixelBytes;
        if (bits <= 8) {
          int32_t perByte = 8 / bits;
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          int32_t s = bits * (x % perByte);
          uint8_t byte = row[x / perByte];
          d.PutIndex(px, (byte >> (8 - bits - s)) & ((1u << bits) - 1));
          continue;
        }
        uint32_t pixel = bits == 16 ? LoadLE16(row + x * 2) : LoadLE32(row + x * 4);
        // The holder lives on between pixels, so a channel without a mask keeps its initial value:
        // 0 for colours, 255 for alpha.
        for (int c = 0; c < 4; ++c) d.masks[c].Extract(pixel, d.holder[c]);
        std::memcpy(px, d.holder, static_cast<size_t>(d.pixelBytes));
      }
    }
    fraction += 1.0 / d.height;
    if (!steps.Report(fraction)) {
      CheckedFree(row);
      return 1;
    }
  }
  CheckedFree(row);
  return 0;
}

// Reads byte pairs: a first byte above 0 is a run length, while 0 makes the second an end of line,
// an end of bitmap, a jump or a literal count. In the 4-bit form a run alternates the two halves
// of its byte, so 5 and 0x12 give 1 2 1 2 1.
int DecodeRle(LProgressSink& sink, LDibDecoder& d, LByteStream* stream) {
  const bool rle4 = d.header.compression == 2;
  const int32_t w = d.header.width;
  LStreamBytes bytes(stream);
  LProgressSteps steps(sink);
  int32_t x = 0, y = 0;
  // A run past the row's end is clipped there (ImageMagick pads odd widths
  // to an even run), as other readers do; a run below the last row is
  // refused.
  auto store = [&](uint32_t index) {
    if (y >= d.height) return false;
    if (x >= w) return true;
    d.PutIndex(d.Row(y) + static_cast<uint64_t>(x) * 3, index);
    ++x;
    return true;
  };
  for (;;) {
    uint8_t first, second;
    if (!bytes.Next(first) || !bytes.Next(second)) return 2;
    if (first > 0) {
      for (int32_t i = 0; i < first; ++i) {
        uint32_t index = rle4 ? ((i & 1) ? second & 15 : second >> 4) : second;
        if (!store(index)) return 2;
      }
    } else if (second == 0) {
      // Rows must be complete before they end; x cannot pass w because store clips.
      if (x != w) return 2;
      ++y;
      x = 0;
    } else if (second == 1) {
      // The end code may come with or without an end of line after the last row: with height 10, y
      // is 10, or 9 with the row full.
      bool full = y == d.height || (y == d.height - 1 && x == w);
      return full ? 0 : 2;
    } else if (second == 2) {
      // Jumps would leave pixels unset, so they are refused.
      return 2;
    } else {
      uint8_t byte = 0;
      for (int32_t i = 0; i < second; ++i) {
        if (!rle4 || (i & 1) == 0) {
          if (!bytes.Next(byte)) return 2;
        }
        uint32_t index = rle4 ? ((i & 1) ? byte & 15 : byte >> 4) : byte;
        if (!store(index)) return 2;
      }
      // Literal data is padded to an even byte count: 5 pixels of 4 bits use 3 bytes and one more
      // is skipped.
      int32_t used = rle4 ? (second + 1) / 2 : second;
      if (used & 1) {
        if (!bytes.Next(byte)) return 2;
      }
    }
    // y equals the height after the last end of line, while the end code is still to come.
    if (y > d.height) return 2;
    if (!steps.Report(static_cast<double>(y) / d.height)) return 1;
  }
}

}  // namespace

// Leaves the stream just after the header and its masks, where the palette begins. The size field
// comes first and decides the layout of the rest.
int ReadDibHeader(LByteStream* stream, LDibHeader& h) {
  h = LDibHeader();
  uint8_t b[52];
  if (!ReadStreamBytes(stream, b, 4)) return 2;
  h.size = LoadLE32(b);
  if (h.size == 12) {
    if (!ReadStreamBytes(stream, b, 8)) return 2;
    h.width = LoadLE16(b);
    h.height = LoadLE16(b + 2);
    h.planes = LoadLE16(b + 4);
    h.bitCount = LoadLE16(b + 6);
    h.coloursUsed = h.bitCount <= 8 ? 1u << h.bitCount : 0;
    return 0;
  }
  // Smaller headers cannot hold the info layout; reading them would mean
  // moving backwards.
  if (h.size < 40) return 2;
  if (!ReadStreamBytes(stream, b, 36)) return 2;
  h.width = static_cast<int32_t>(LoadLE32(b));
  h.height = static_cast<int32_t>(LoadLE32(b + 4));
  h.planes = LoadLE16(b + 8);
  h.bitCount = LoadLE16(b + 10);
  h.compression = LoadLE32(b + 12);
  h.imageSize = LoadLE32(b + 16);
  h.xPelsPerMeter = static_cast<int32_t>(LoadLE32(b + 20));
  h.yPelsPerMeter = static_cast<int32_t>(LoadLE32(b + 24));
  h.coloursUsed = LoadLE32(b + 28);
  h.coloursImportant = LoadLE32(b + 32);
  // Here the three masks follow the header and are not counted in its size, unlike those of the
  // longer headers below.
  if (h.size == 40 && h.compression == 3) {
    if (!ReadStreamBytes(stream, b, 12)) return 2;
    h.redMask = LoadLE32(b);
    h.greenMask = LoadLE32(b + 4);
    h.blueMask = LoadLE32(b + 8);
  } else if (h.size < 56) {
    if (!SkipStream(stream, h.size - 40)) return 2;
  } else {
    if (!ReadStreamBytes(stream, b, 16)) return 2;
    h.redMask = LoadLE32(b);
    h.greenMask = LoadLE32(b + 4);
    h.blueMask = LoadLE32(b + 8);
    h.alphaMask = LoadLE32(b + 12);
    if (!SkipStream(stream, h.size - 56)) return 2;
  }
  // Zero stands for a full table, so 4 bits give 16 entries.
  if (h.coloursUsed == 0 && h.bitCount <= 8) h.coloursUsed = 1u << h.bitCount;
  return 0;
}

int DecodeDib(LProgressSink& sink, LDibDecodeRequest& request) {
  ShowDecodingText(sink, u"DIB");
  LByteStream* stream = request.stream;
  LDibDecoder d;
  LDibHeader& h = d.header;
  if (ReadDibHeader(stream, h) != 0) return 2;
  d.core = h.size == 12;
  uint32_t c = h.compression;
  int32_t bits = h.bitCount;
  // The limit of 256 also keeps the palette and the 1024-byte table below from overflowing, at up
  // to 4 bytes an entry.
  if (c > 3 || h.coloursUsed > 256) return 2;
  if ((c == 1 && bits != 8) || (c == 2 && bits != 4) || (c == 3 && bits != 16 && bits != 32)) return 2;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 2;
  if (c == 3) {
    // The order is that of the masks and of the bytes in a target pixel.
    uint32_t m[4] = {h.blueMask, h.greenMask, h.redMask, h.alphaMask};
    for (int i = 0; i < 4; ++i) {
      for (int j = i + 1; j < 4; ++j) {
        if (m[i] & m[j]) return 2;
      }
      if (bits == 16 && m[i] > 0xFFFF) return 2;
      d.masks[i].Set(m[i]);
    }
  } else if (bits == 16) {
    // Without masks, 16-bit pixels have five bits per colour and the top bit is ignored.
    d.masks[0].Set(0x001F);
    d.masks[1].Set(0x03E0);
    d.masks[2].Set(0x7C00);
  }
  d.topDown = h.height < 0;
  // Widened before the sign changes, since -2147483648 has no positive 32-bit counterpart.
  int64_t height = h.height < 0 ? -int64_t{h.height} : h.height;
  if (d.topDown && (c == 1 || c == 2)) return 2;
  uint8_t table[1024];
  uint32_t entry = d.core ? 3 : 4;
  if (h.coloursUsed) {
    // Read at any bit depth, because a 24-bit image may carry a table too and the stream must get
    // past it.
    ReadStreamBytes(stream, table, uint64_t{h.coloursUsed} * entry);
    for (uint32_t i = 0; i < h.coloursUsed; ++i) {
      const uint8_t* p = table + i * entry;
      d.palette[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (d.core ? 0 : uint32_t{p[3]} << 24);
    }
  }
  uint64_t position = StreamPosition(stream);
  if (request.pixelOffset) {
    // Pixels may not start inside the header or palette; a gap before them is skipped by the seek.
    if (position > request.pixelOffset) return 2;
    SeekStream(stream, request.pixelOffset);
    position = StreamPosition(stream);
  }
  // The pixel budget, and no more pixels than the data present could
  // describe: a bare header never allocates a huge image.
  if (!FitsPixelBudget(h.width, height)) return 2;
  uint64_t size = StreamSize(stream);
  uint64_t present = size > position ? size - position : 0;
  uint64_t pixels = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(height);
  if (c == 1 || c == 2) {
    // Two bytes describe at most 255 pixels, just under 128 per byte: 1280 x 720 needs at least
    // 7200 bytes.
    if (pixels / 128 > present) return 2;
  } else if (StoredRowBytes(h.width, bits) * static_cast<uint64_t>(height) / 16 > present) {
    // Truncated files still decode if a sixteenth of the rows' bytes is there: 30000 expected
    // bytes need 1875.
    return 2;
  }
  int32_t format = bits == 32 ? kPixelBgra32 : kPixelBgr24;
  if (!AllocateDecodeTarget(*request.target, format, h.width, height)) return 2;
  d.target = request.target;
  d.height = static_cast<int32_t>(height);
  d.pixelBytes = bits == 32 ? 4 : 3;
  if (c == 1 || c == 2) d.target->Clear();
  sink.SetProgress(0.0);
  if (sink.IsCancelled()) return 1;
  int result = (c == 1 || c == 2) ? DecodeRle(sink, d, stream) : DecodeRows(sink, d, stream);
  if (result != 0) return result;
  SetDecodedResolution(*d.target, h.xPelsPerMeter, h.yPelsPerMeter);
  if (format == kPixelBgra32) {
    LImageBuffer& t = *d.target;
    uint8_t* bitsPtr = t.GetBits();
    // Many 32-bit files leave the fourth byte at zero. If it is zero in the whole image, the image
    // is made opaque; a single other value keeps the alpha as stored.
    bool anyAlpha = false;
    for (int32_t y = 0; y < t.height && !anyAlpha; ++y) {
      const uint8_t* r = bitsPtr + t.stride0 * static_cast<uint64_t>(y);
      for (int32_t x = 0; x < t.width; ++x) {
        if (r[x * 4 + 3]) {
          anyAlpha = true;
          break;
        }
      }
    }
    if (!anyAlpha) {
      for (int32_t y = 0; y < t.height; ++y) {
        uint8_t* r = bitsPtr + t.stride0 * static_cast<uint64_t>(y);
        for (int32_t x = 0; x < t.width; ++x) r[x * 4 + 3] = 255;
      }
    }
  }
  request.bitCount = bits;
  return 0;
}

int DecodeBmpImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"BMP");
  LByteStream* stream = request.stream;
  // The pixel offset in the file header counts from here, which need not be the start of the
  // stream.
  uint64_t start = StreamPosition(stream);
  uint8_t header[14];
  if (!ReadStreamBytes(stream, header, 14)) return 2;
  if (LoadLE16(header) != 0x4D42) return 2;
  LSubProgressSink sub(&sink, 0.0, 1.0);
  LDibDecodeRequest dib{stream, start + LoadLE32(header + 10), request.target, 0};
  int result = DecodeDib(sub, dib);
  if (result == 0) request.sourceBitDepth = dib.bitCount;
  return result;
}
