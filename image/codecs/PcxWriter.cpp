// The PCX writer: version 5, run-length coded, three 8-bit planes (red,
// green, blue) per row; alpha is not stored.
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

// The run coder of one plane line; runs never cross a line.
class LPcxLineCoder {
 public:
  explicit LPcxLineCoder(size_t lineBytes) { line_.reserve(2 * lineBytes + 1); }
  void Feed(uint8_t b) {
    ++fed_;
    if (count_ > 0 && b == value_) {
      if (++count_ == 63) Emit();
      return;
    }
    Emit();
    count_ = 1;
    value_ = b;
  }
  // Ends the row: the pending run, the even padding byte.
  const std::vector<uint8_t>& Finish() {
    Emit();
    if (fed_ & 1) line_.push_back(0);
    return line_;
  }
  void Clear() {
    line_.clear();
    fed_ = 0;
  }

 private:
  void Emit() {
    if (count_ == 0) return;
    if (count_ > 1 || value_ >= 0xC0) line_.push_back(static_cast<uint8_t>(0xC0 | count_));
    line_.push_back(value_);
    count_ = 0;
  }
  std::vector<uint8_t> line_;
  uint64_t fed_ = 0;
  int32_t count_ = 0;
  uint8_t value_ = 0;
};

}  // namespace

int EncodePcxImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  ShowEncodingText(sink, u"PCX");
  // The header's 16-bit fields cannot describe larger pictures (the line
  // length is the width rounded up to even).
  if (source.width > 65534 || source.height > 65535) return 2;
  LImageBuffer bgra;
  if (!ConvertedCopy(source, bgra, kPixelBgra32)) return 2;
  const uint32_t lineBytes = (static_cast<uint32_t>(source.width) + 1) & ~1u;
  uint8_t h[128] = {};
  h[0] = 0x0A;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  StoreLE16(h + 8, static_cast<uint16_t>(source.width - 1));
  StoreLE16(h + 10, static_cast<uint16_t>(source.height - 1));
  double xdpi = 0, ydpi = 0;
  if (source.aspectDen != 0) {
    double ratio = static_cast<double>(source.aspectNum) / source.aspectDen;
    ydpi = source.yPelsPerMeter * 0.0254;
    xdpi = ratio > 0 ? ydpi / ratio : source.xPelsPerMeter * 0.0254;
  } else {
    ydpi = source.yPelsPerMeter * 0.0254;
  }
  StoreLE16(h + 12, static_cast<uint16_t>(static_cast<int64_t>(xdpi)));
  StoreLE16(h + 14, static_cast<uint16_t>(static_cast<int64_t>(ydpi)));
  h[65] = 3;
  StoreLE16(h + 66, static_cast<uint16_t>(lineBytes));
  StoreLE16(h + 68, 1);
  if (!WriteCodecBytes(stream, h, sizeof h)) return 2;
  LPcxLineCoder planes[3] = {LPcxLineCoder(lineBytes), LPcxLineCoder(lineBytes), LPcxLineCoder(lineBytes)};
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* p = bgra.GetBits() + bgra.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < source.width; ++x, p += 4) {
      planes[0].Feed(p[2]);
      planes[1].Feed(p[1]);
      planes[2].Feed(p[0]);
    }
    for (LPcxLineCoder& plane : planes) {
      const std::vector<uint8_t>& line = plane.Finish();
      if (!WriteCodecBytes(stream, line.data(), line.size())) return 2;
      plane.Clear();
    }
    sink.SetProgress(static_cast<double>(y + 1) / source.height);
    if (sink.IsCancelled()) return 1;
  }
  return 0;
}
