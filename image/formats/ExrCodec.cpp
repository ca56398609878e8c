// OpenEXR through libOpenEXR, read from memory and tone-mapped to BGRA32.
// The tone map: each colour channel, clamped to 0..1, goes through the sRGB
// transfer curve (12.92 c up to 0.0031308, else 1.055 c^(1/2.4) - 0.055)
// and is rounded to 8 bits; alpha is clamped and rounded, and a file without
// alpha is opaque. OpenEXR reports failures by exceptions, which end here as 2.
#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/formats/ExrFormats.h"

namespace {

class LExrMemoryStream final : public Imf::IStream {
 public:
  LExrMemoryStream(const char* data, uint64_t size) : Imf::IStream("image.exr"), data_(data), size_(size) {}
  bool read(char c[], int n) override {
    if (n < 0 || position_ + static_cast<uint64_t>(n) > size_) throw std::exception();
    std::memcpy(c, data_ + position_, static_cast<size_t>(n));
    position_ += static_cast<uint64_t>(n);
    return position_ < size_;
  }
  uint64_t tellg() override { return position_; }
  void seekg(uint64_t position) override { position_ = std::min(position, size_); }

 private:
  const char* data_;
  uint64_t size_;
  uint64_t position_ = 0;
};

uint8_t ToneMapChannel(float value, bool colour) {
  if (!(value > 0.0f)) return 0;  // negatives and NaN
  double v = std::min(static_cast<double>(value), 1.0);
  if (colour) v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(v * 255.0));
}

int ReadExr(LProgressSink& sink, const LStringA& data, LImageBuffer& target) {
  LExrMemoryStream stream(data.data, data.length);
  // No worker threads: the codecs run on the calling thread alone.
  Imf::RgbaInputFile file(stream, 0);
  const Imath::Box2i window = file.dataWindow();
  int64_t width = int64_t{window.max.x} - window.min.x + 1;
  int64_t height = int64_t{window.max.y} - window.min.y + 1;
  // The header's size passes the budget before anything is allocated for it.
  if (width < 1 || height < 1 || !FitsPixelBudget(width, height) || !FitsCompressedData(width, height, data.length))
    return 2;
  Imf::Array2D<Imf::Rgba> pixels(1, width);
  if (!AllocateDecodeTarget(target, kPixelBgra32, width, height)) return 2;
  // One row at a time through a frame buffer placed so that row y lands in
  // the one-row array.
  uint8_t* bits = target.GetBits();
  LProgressSteps steps(sink);
  for (int64_t row = 0; row < height; ++row) {
    if (sink.IsCancelled()) return 1;
    int y = window.min.y + static_cast<int>(row);
    file.setFrameBuffer(&pixels[0][0] - window.min.x - static_cast<int64_t>(y) * width, 1, width);
    file.readPixels(y);
    uint8_t* out = bits + target.stride0 * static_cast<uint64_t>(row);
    for (int64_t x = 0; x < width; ++x) {
      const Imf::Rgba& p = pixels[0][x];
      out[x * 4 + 0] = ToneMapChannel(p.b, true);
      out[x * 4 + 1] = ToneMapChannel(p.g, true);
      out[x * 4 + 2] = ToneMapChannel(p.r, true);
      out[x * 4 + 3] = ToneMapChannel(p.a, false);
    }
    if (!steps.Report(static_cast<double>(row + 1) / static_cast<double>(height))) return 1;
  }
  return 0;
}

}  // namespace

int DecodeOpenExrImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"OpenEXR");
  LStringA data;
  if (!ReadStreamRest(request.stream, data) || data.length == 0) return 2;
  if (sink.IsCancelled()) return 1;
  int result = 2;
  try {
    result = ReadExr(sink, data, *request.target);
  } catch (...) {
    // A damaged or cut file: nothing of it passes as a picture.
    request.target->Reset();
    result = 2;
  }
  if (result == 0) request.sourceBitDepth = 64;
  return result;
}
