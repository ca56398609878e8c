/*
 * Recolours an image in place, either by mixing its channels through nine byte weights or by
 * sending values through a 256-entry table. For BGRA32 images held on the GPU both filters try a
 * pass there first; on the CPU, ChangeRgb picks the byte order and WalkRows visits the pixels,
 * while luma planes have their own loop in ApplyToYuv. A format without a kernel is changed in a
 * BGRA32 copy that then replaces the image. SetExponent has to run before the tone curve is
 * applied, since its table starts as all zeros; the hue matrix starts with each channel feeding
 * only itself.
 */
#include "effects/kernels/HueToneFilters.h"

#include <algorithm>
#include <cmath>

#include "base/threads/ProgressSink.h"
#include "effects/kernels/KernelGpuPasses.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"

namespace {

bool Usable(const LImageBuffer& image) { return image.IsValid(); }

// One weight triple of the hue matrix for an angle in [0, 360).
void HueWeights(int32_t a, uint8_t out[3]) {
  // Each 120-degree arc fades from one output channel to the next while the third stays 0. Both
  // weights come from the same t, so they sum to 255 in spite of the integer division: angle 60
  // gives t = 255 * 60 / 120 = 127 and the triple 127, 128, 0.
  if (a < 120) {
    const int32_t t = 255 * (120 - a) / 120;
    out[0] = static_cast<uint8_t>(t), out[1] = static_cast<uint8_t>(255 - t), out[2] = 0;
  } else if (a < 240) {
    const int32_t t = 255 * (240 - a) / 120;
    out[0] = 0, out[1] = static_cast<uint8_t>(t), out[2] = static_cast<uint8_t>(255 - t);
  } else {
    const int32_t t = 255 * (360 - a) / 120;
    out[0] = static_cast<uint8_t>(255 - t), out[1] = 0, out[2] = static_cast<uint8_t>(t);
  }
}

struct Rgb8 {
  int32_t r, g, b;
};

// An output channel takes every third weight, one from each input's triple. The shift divides by
// 256 while a full weight is 255, so 255 at full weight gives 65025 >> 8 = 254.
Rgb8 Mix(const uint8_t m[9], int32_t r, int32_t g, int32_t b) {
  return {std::min(255, (m[0] * r + m[3] * g + m[6] * b) >> 8), std::min(255, (m[1] * r + m[4] * g + m[7] * b) >> 8),
          std::min(255, (m[2] * r + m[5] * g + m[8] * b) >> 8)};
}

// 16-bit pixels: expanded to bytes, changed, packed back.
Rgb8 Expand16(uint16_t p, bool is565) {
  // The shifts bring a field's own bits to the top of its byte. Pack16 keeps just those top bits,
  // so a colour that is not changed packs back to the value it came from.
  if (is565)
    return {static_cast<uint8_t>((p >> 8) | (p >> 13)), static_cast<uint8_t>((p >> 3) | ((p >> 9) & 3)),
            static_cast<uint8_t>((p << 3) | ((p >> 2) & 7))};
  return {static_cast<uint8_t>((p >> 7) | ((p >> 12) & 7)), static_cast<uint8_t>((p >> 2) | ((p >> 7) & 7)),
          static_cast<uint8_t>((p << 3) | ((p >> 2) & 7))};
}

uint16_t Pack16(uint16_t p, Rgb8 c, bool is565) {
  if (is565) return static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3));
  // Bit 15 is not part of the colour here and is carried over from the old pixel.
  return static_cast<uint16_t>((p & 0x8000) | ((c.r & 0xF8) << 7) | ((c.g & 0xF8) << 2) | (c.b >> 3));
}

// Calls pixel(row, x) for each pixel of plane 0 with a byte pointer; rowDone
// after each row may stop the walk (false).
template <typename Pixel, typename RowDone>
void WalkRows(LImageBuffer& image, int32_t bytes, Pixel pixel, RowDone rowDone) {
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  for (int32_t y = 0; span.IsValid(); ++y, span.Next()) {
    uint8_t* p = span.current;
    for (int32_t x = 0; x < image.width; ++x, p += bytes) pixel(p);
    // The callback gets the number of finished rows, not the row index. Rows already walked keep
    // their new values when it stops the walk.
    if (!rowDone(y + 1)) return;
  }
}

// The rows of one format through an RGB change: f(r, g, b) -> Rgb8.
template <typename Change, typename RowDone>
bool ChangeRgb(LImageBuffer& image, Change change, RowDone rowDone) {
  // True means that the format has a kernel, even if rowDone ended the walk early. A caller that
  // must tell the two apart records the stop in its callback, as CurveRows does.
  switch (image.format) {
    case kPixelBgra32: case kPixelBgr24: case kPixelBgrx32: {
      const int32_t n = image.format == kPixelBgr24 ? 3 : 4;
      WalkRows(image, n, [&](uint8_t* p) {
        // In the four-byte formats p[3] is never written, so alpha survives.
        const Rgb8 c = change(p[2], p[1], p[0]);
        p[0] = static_cast<uint8_t>(c.b), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.r);
      }, rowDone);
      return true;
    }
    case kPixelRgba32: case kPixelRgb24: {
      const int32_t n = image.format == kPixelRgb24 ? 3 : 4;
      WalkRows(image, n, [&](uint8_t* p) {
        const Rgb8 c = change(p[0], p[1], p[2]);
        p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.b);
      }, rowDone);
      return true;
    }
    case kPixelRgb565: case kPixelArgb1555: case kPixelRgb555: {
      const bool is565 = image.format == kPixelRgb565;
      WalkRows(image, 2, [&](uint8_t* p) {
        const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        const Rgb8 e = Expand16(v, is565);
        const uint16_t out = Pack16(v, change(e.r & 0xFF, e.g & 0xFF, e.b & 0xFF), is565);
        p[0] = static_cast<uint8_t>(out), p[1] = static_cast<uint8_t>(out >> 8);
      }, rowDone);
      return true;
    }
    default:
      return false;
  }
}

// A BGRA32 copy of the image; false when the conversion fails.
bool ToBgra(const LImageBuffer& image, LImageBuffer& copy) {
  copy.Allocate(LImageFormat(kPixelBgra32, image.width, image.height));
  return copy.IsValid() && copy.ConvertFrom(image) && copy.format == kPixelBgra32;
}

// Progress of the hue kernels: 0 first, then every height / 10 + 1 rows.
struct HueProgress {
  LProgressSink& sink;
  int32_t height;
  bool operator()(int32_t done) const {
    // With a height of 100 this is 11, so reports follow rows 11, 22 and so on to 99, and the
    // extra test against height adds the one at 100.
    const int32_t every = height < 10 ? 1 : height / 10 + 1;
    if (done % every != 0 && done != height) return true;
    if (sink.IsCancelled()) return false;
    sink.SetProgress(static_cast<double>(done) / height);
    return true;
  }
};

}  // namespace

void BuildHueShiftMatrix(LHueShift& shift, int32_t angle) {
  int32_t a = angle % 360;
  // The remainder of a negative number is negative in C++: -30 stays -30 and becomes 330 here,
  // inside the range HueWeights expects.
  if (a < 0) a += 360;
  shift.angle = angle;
  // The three inputs use the same fade 120 degrees apart. At angle 120 red gets the triple 0, 255,
  // 0 and so lands entirely in green.
  for (int32_t k = 0; k < 3; ++k) HueWeights((a + 120 * k) % 360, shift.matrix + 3 * k);
}

int32_t LHueShift::ApplyToBgra32(LProgressSink& progress, LImageBuffer& image) const {
  if (!Usable(image)) return 2;
  if (image.format != kPixelBgra32) return 0;
  if (image.IsOnGpu()) {
    float block[16] = {};
    // The nine weights are spread over rows of four floats, so weight 5 goes to slot 6. Dividing
    // by 255 makes a full weight exactly 1 in the pass.
    for (int k = 0; k < 9; ++k) block[(k / 3) * 4 + k % 3] = matrix[k] / 255.0f;
    block[15] = 1;
    if (TryKernelPassInPlace(HueMixShader(), block, 16, image)) return 0;
  }
  progress.SetProgress(0);
  ChangeRgb(image, [this](int32_t r, int32_t g, int32_t b) { return Mix(matrix, r, g, b); },
            HueProgress{progress, image.height});
  return 0;
}

int32_t LHueShift::Apply(LProgressSink& progress, LImageBuffer& image) const {
  if (!Usable(image)) return 2;
  // A cancel asked before any work is reported as such, not as success.
  if (progress.IsCancelled()) return 1;
  if (image.format == kPixelBgra32) return ApplyToBgra32(progress, image);
  progress.SetProgress(0);
  const HueProgress rows{progress, image.height};
  auto mix = [this](int32_t r, int32_t g, int32_t b) { return Mix(matrix, r, g, b); };
  // BGRX32 is kept out of the direct path, so it also goes through the copy and comes back as
  // BGRA32.
  if (image.format != kPixelBgrx32 && ChangeRgb(image, mix, rows)) return 0;
  LImageBuffer copy;
  if (!ToBgra(image, copy)) return 2;
  ChangeRgb(copy, mix, rows);
  image.MoveFrom(copy);
  return 0;
}

void LToneCurve::SetExponent(double exponent) {
  if (!std::isfinite(exponent) || exponent <= 0) exponent = 1;
  // The stored exponent starts at the largest double, so the first ordinary exponent always gets
  // past this test and builds the table.
  if (std::fabs(exponent - exponent_) <= 2.220446049250313e-16) return;
  exponent_ = exponent;
  ++builds_;
  table_[0] = 0;
  for (int32_t i = 0; i < 256; ++i) {
    // Dividing by 256 instead of 255 keeps the logarithm finite at i = 255. Exponent 1 gives back
    // i; exponent 2 turns 128 into 0.75 * 256 + 0.5, cut to 192, and 255 into 256, which is why
    // the clamp is needed.
    const double v = (1 - std::exp(exponent * std::log(1 - i / 256.0))) * 256 + 0.5;
    table_[i] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(v), 0, 255));
  }
}

int32_t LToneCurve::ApplyToBgra32(LImageBuffer& image, LProgressSink& progress) const {
  if (!Usable(image) || image.format != kPixelBgra32) return 2;
  if (image.IsOnGpu()) {
    // The pass is given the exponent itself, not the table.
    const float block[4] = {static_cast<float>(exponent_), 0, 0, 0};
    if (TryKernelPassInPlace(ToneCurveShader(), block, 4, image)) return 0;
  }
  int32_t result = 0;
  CurveRows(image, progress, &result);
  return result;
}

bool LToneCurve::CurveRows(LImageBuffer& image, LProgressSink& progress, int32_t* result) const {
  *result = 0;
  progress.SetProgress(0);
  // Every 512 rows: the cancel test, then the fraction done.
  auto rows = [&](int32_t done) {
    // An image of fewer than 512 rows never reaches the cancel test or a report after the initial
    // 0.
    if (done % 512 != 0) return true;
    if (progress.IsCancelled()) {
      *result = 1;
      return false;
    }
    progress.SetProgress(static_cast<double>(done) / image.height);
    return true;
  };
  return ChangeRgb(image, [this](int32_t r, int32_t g, int32_t b) { return Rgb8{table_[r], table_[g], table_[b]}; },
                   rows);
}

int32_t LToneCurve::ApplyToYuv(LImageBuffer& image, LProgressSink& progress) const {
  if (!Usable(image) || image.format < kPixelYuy2 || image.format > kPixelNv12) return 2;
  if (image.format == kPixelNv12 && image.IsOnGpu()) {
    const float block[4] = {static_cast<float>(exponent_), 0, 0, 0};
    if (TryKernelPassInPlace(ToneCurveShader(), block, 4, image)) return 0;
  }
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  if (!span.IsValid()) return 2;
  uint8_t table[256];
  // For full-range I420, 131584 is 128 * 1024 plus 512 for rounding. An entry of 128 stays 128,
  // 255 becomes 240, and 0 works out as 15, which the lower bound lifts to 16.
  for (int32_t i = 0; i < 256; ++i)
    table[i] = image.format == kPixelI420Full
                   ? static_cast<uint8_t>(std::max(16, ((table_[i] - 128) * 903 + 131584) >> 10))
                   : table_[i];
  // YUY2 interleaves luma with chroma, so stepping by two bytes touches only luma.
  const int32_t step = image.format == kPixelYuy2 ? 2 : 1;
  for (int32_t y = 0; span.IsValid(); ++y, span.Next()) {
    uint8_t* p = span.current;
    for (int32_t x = 0; x < image.width; ++x, p += step) *p = table[*p];
    // This holds after rows 1, 513, 1025 and so on, so even a short image is tested for a cancel
    // once.
    if ((y + 1) % 512 == 1) {
      progress.SetProgress(static_cast<double>(y + 1) / image.height);
      if (progress.IsCancelled()) return 1;
    }
  }
  return 0;
}

int32_t LToneCurve::Apply(LImageBuffer& image, LProgressSink& progress) const {
  if (!Usable(image)) return 2;
  if (image.format == kPixelBgra32) return ApplyToBgra32(image, progress);
  if (image.format >= kPixelYuy2 && image.format <= kPixelNv12) return ApplyToYuv(image, progress);
  int32_t result = 0;
  if (image.format != kPixelBgrx32 && CurveRows(image, progress, &result)) return result;
  LImageBuffer copy;
  if (!ToBgra(image, copy)) return 2;
  result = ApplyToBgra32(copy, progress);
  // After a cancel the half-changed copy is dropped and the image keeps its old pixels and format.
  // The in-place paths leave the finished rows changed.
  if (result == 0) image.MoveFrom(copy);
  return result;
}
