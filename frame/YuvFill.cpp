/*
 * Converts one colour to Y, U and V bytes, then writes them over an image's planes. The public
 * calls check the buffer and choose the range and the layout; the fills fetch the plane pointers
 * and give up with 2 if one is null. A cancelled fill keeps what it has already written, so the
 * image may then hold old and new content.
 */
#include "frame/YuvFill.h"

#include <cstring>

#include "frame/ImageBuffer.h"

namespace {

struct Yuv {
  uint8_t y, u, v;
};

// White gives Y = (879 * 255 + 16896) >> 10 = 235 and black 16; pure blue gives U = 128 + 112 =
// 240.
Yuv LimitedRange(const uint8_t c[4]) {
  int b = c[0], g = c[1], r = c[2];
  return {static_cast<uint8_t>((263 * r + 516 * g + 100 * b + 16896) >> 10),
          static_cast<uint8_t>(128 + ((450 * b - 298 * g - 152 * r + 511) >> 10)),
          static_cast<uint8_t>(128 + ((450 * r - 377 * g - 73 * b + 511) >> 10))};
}

// The chroma rounding is 511, not 512, to stay within a byte: pure blue gives (130560 + 511) >> 10
// = 127, so U is 255, where 512 would give 256 and wrap to 0.
Yuv FullRange(const uint8_t c[4]) {
  int b = c[0], g = c[1], r = c[2];
  return {static_cast<uint8_t>((306 * r + 601 * g + 117 * b + 512) >> 10),
          static_cast<uint8_t>(128 + ((512 * b - 339 * g - 173 * r + 511) >> 10)),
          static_cast<uint8_t>(128 + ((512 * r - 429 * g - 83 * b + 511) >> 10))};
}

// A negative count must become 0 before it turns unsigned, or the fill length would be enormous.
uint64_t Rows(int64_t n) { return n > 0 ? static_cast<uint64_t>(n) : 0; }

int FillYuy2(LProgressSink& sink, Yuv c, LImageBuffer& buffer) {
  uint8_t* row = buffer.GetBits();
  if (!row) return 2;
  int32_t pairs = buffer.width / 2;  // an odd last pixel stays as it was
  // Rows between cancel checks: a hundredth of the height, but at least 500, so 1080 rows are
  // checked after rows 500 and 1000.
  int32_t every = buffer.height / 100 > 500 ? buffer.height / 100 : 500;
  for (int32_t y = 0; y < buffer.height; ++y, row += buffer.stride0) {
    for (int32_t x = 0; x < pairs; ++x) {
      uint8_t* p = row + 4 * static_cast<int64_t>(x);
      p[0] = c.y;
      p[1] = c.u;
      p[2] = c.y;
      p[3] = c.v;
    }
    if ((y + 1) % every == 0 && sink.IsCancelled()) return 1;
  }
  return 0;
}

int FillI420(LProgressSink& sink, Yuv c, LImageBuffer& buffer) {
  uint8_t* y = buffer.GetBits();
  uint8_t* u = buffer.GetPlane1Bits();
  uint8_t* v = buffer.GetPlane2Bits();
  if (!y || !u || !v) return 2;
  uint64_t chromaRows = Rows(buffer.ChromaRows());
  // Whole strides are filled, so any padding at the row ends is overwritten too.
  std::memset(y, c.y, buffer.stride0 * Rows(buffer.height));
  if (sink.IsCancelled()) return 1;
  std::memset(u, c.u, buffer.stride1 * chromaRows);
  if (sink.IsCancelled()) return 1;
  std::memset(v, c.v, buffer.stride2 * chromaRows);
  return 0;
}

int FillNv12(Yuv c, LImageBuffer& buffer) {
  uint8_t* y = buffer.GetBits();
  uint8_t* uv = buffer.GetPlane1Bits();
  if (!y || !uv) return 2;
  std::memset(y, c.y, buffer.stride0 * Rows(buffer.height));
  // Rounded up so that an odd last column has its chroma set: a width of 5 needs 3 pairs.
  uint64_t pairs = (static_cast<uint64_t>(buffer.width) + 1) >> 1;
  uint64_t chromaRows = Rows(buffer.ChromaRows());
  for (uint64_t row = 0; row < chromaRows; ++row, uv += buffer.stride1) {
    for (uint64_t i = 0; i < pairs; ++i) {
      uv[2 * i] = c.u;
      uv[2 * i + 1] = c.v;
    }
  }
  return 0;
}

}  // namespace

int FillYuvLimitedRange(LProgressSink& sink, const uint8_t colour[4], LImageBuffer& buffer) {
  if (!buffer.IsValid()) return 2;
  Yuv c = LimitedRange(colour);
  switch (buffer.format) {
    case kPixelYuy2:
      return FillYuy2(sink, c, buffer);
    case kPixelI420:
      return FillI420(sink, c, buffer);
    case kPixelNv12:
      // This fill takes no sink, so it runs to the end and cannot return 1.
      return FillNv12(c, buffer);
    default:
      return 2;
  }
}

int FillYuvFullRange(LProgressSink& sink, const uint8_t colour[4], LImageBuffer& buffer) {
  if (!buffer.IsValid() || buffer.format != kPixelI420Full) return 2;
  return FillI420(sink, FullRange(colour), buffer);
}
