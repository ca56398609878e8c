/*
 * Shifts horizontal bands of an image sideways and pulls red and blue apart. LGlitchBands::Init
 * turns the settings and the frame counter into a band period, a phase and two hashes; RowShift
 * derives each row's shift from these alone, so the same counter and settings repeat the same
 * picture. LGlitchParams::Apply tries two GPU passes fed with those figures and otherwise lets
 * GlitchRows rebuild the rows on the CPU. SetFrameCounter, called beforehand, moves the pattern on
 * with time.
 */
#include "effects/kernels/GlitchBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "effects/kernels/KernelGpuPasses.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageRowSpan.h"

namespace {

// std::clamp would let NaN through, and the integer conversions in Init are undefined for it.
double Clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Channel positions of a format's pixels: bytes, red, blue (-1: 16-bit).
struct Layout {
  int32_t bytes, red, blue;
};

bool LayoutOf(int32_t format, Layout* out) {
  switch (format) {
    case kPixelBgra32: case kPixelBgrx32: *out = {4, 2, 0}; return true;
    case kPixelRgba32: case kPixelRgbx32: *out = {4, 0, 2}; return true;
    case kPixelBgr24: *out = {3, 2, 0}; return true;
    case kPixelRgb24: *out = {3, 0, 2}; return true;
    case kPixelRgb565: case kPixelArgb1555: case kPixelRgb555: *out = {2, -1, -1}; return true;
    default: return false;
  }
}

// The red and blue bit masks of the 16-bit formats.
void Masks16(int32_t format, uint16_t* red, uint16_t* blue) {
  *red = format == kPixelRgb565 ? 0xF800 : 0x7C00;
  *blue = 0x001F;
}

// One format's rows rebuilt through a temporary row: 0, or 2 when it cannot
// be had.
int32_t GlitchRows(LImageBuffer& image, const LGlitchBands& bands, int32_t a, const Layout& layout) {
  const int32_t w = image.width, n = layout.bytes;
  // A shifted pixel may come from either side, so the row is built apart from its source; in place
  // it would read pixels already replaced.
  auto* temp = static_cast<uint8_t*>(CheckedMalloc(static_cast<uint64_t>(w) * n));
  if (!temp) return 2;
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  auto clampX = [w](int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, 0, w - 1)); };
  uint16_t redMask = 0, blueMask = 0;
  if (n == 2) Masks16(image.format, &redMask, &blueMask);
  for (int32_t y = 0; span.IsValid(); ++y, span.Next()) {
    const uint8_t* row = span.current;
    const int32_t s = bands.RowShift(y);
    for (int32_t x = 0; x < w; ++x) {
      // Past the edges the border pixel repeats. With s = 0 and a = 5, pixel 100 takes red from
      // 105, blue from 95 and the rest from itself.
      const int32_t i = clampX(int64_t(x) + s), ri = clampX(int64_t(i) + a), bi = clampX(int64_t(i) - a);
      uint8_t* out = temp + static_cast<size_t>(x) * n;
      std::memcpy(out, row + static_cast<size_t>(i) * n, n);
      if (n == 2) {
        uint16_t p, pr, pb;
        std::memcpy(&p, out, 2);
        std::memcpy(&pr, row + 2 * static_cast<size_t>(ri), 2);
        std::memcpy(&pb, row + 2 * static_cast<size_t>(bi), 2);
        p = static_cast<uint16_t>((p & ~(redMask | blueMask)) | (pr & redMask) | (pb & blueMask));
        std::memcpy(out, &p, 2);
      } else {
        out[layout.red] = row[static_cast<size_t>(ri) * n + layout.red];
        out[layout.blue] = row[static_cast<size_t>(bi) * n + layout.blue];
      }
    }
    std::memcpy(span.current, temp, static_cast<size_t>(w) * n);
  }
  CheckedFree(temp);
  return 0;
}

}  // namespace

void LGlitchBands::Init(int32_t width, int32_t height, double densityShare, double bandHeight, double shiftWidth,
                        uint64_t frameCounter) {
  // At least 1, because RowShift divides by it.
  period = std::max(1, static_cast<int32_t>(height * Clamp01(bandHeight)));
  shift = static_cast<int32_t>(width * Clamp01(shiftWidth));
  density = 0;
  // The share is scaled to the 251 possible hash values: 0.5 gives 125, and 251 lets every band
  // pass, as a hash is at most 250.
  if (bandHeight > 0 && shiftWidth > 0 && densityShare > 0)
    density = densityShare >= 1 ? 251 : static_cast<int32_t>(densityShare * 251);
  const uint64_t n = frameCounter;
  // Two base-251 digits of the counter feed the hashes, so the pattern repeats after 251 x 251 =
  // 63001 counts. Counter 0 gives hashA 23 and hashB 101, and with a period of 108 the phase is
  // 108 x 128 / 251 = 55.
  const int64_t hi = static_cast<int64_t>((n / 251) % 251), lo = static_cast<int64_t>(n % 251);
  hashA = static_cast<int32_t>((hi * 31 + lo * 97 + 23) % 251);
  hashB = static_cast<int32_t>((hi * 101 + lo * 89 + 101) % 251);
  phase = static_cast<int32_t>(int64_t(period) * ((int64_t(hashA) * hashA + hashB) % 251) / 251);
}

int32_t LGlitchBands::RowShift(int32_t row) const {
  const uint32_t t = static_cast<uint32_t>(row) + static_cast<uint32_t>(phase);
  const uint32_t p = static_cast<uint32_t>(period);
  const uint32_t q = t / p, r = t % p, k = q % 251;
  const int64_t c = (int64_t(k) * 53 + hashA) % 251, d = (int64_t(k) * 73 + hashB) % 251;
  // Continuing that case with density 125 and shift 192: row 0 has t = 55, q = 0, c = 23 and d =
  // 101, and (529 + 19) % 251 = 46 passes.
  if ((c * c + 19) % 251 >= density) return 0;
  // The hashes trim up to almost half a period from each end, so bands differ in height; in the
  // example rows 4 to 86 of the band move.
  if (r < static_cast<uint64_t>(c * period / 512)) return 0;
  if (r >= static_cast<uint64_t>(period - d * period / 512)) return 0;
  // The factor runs from -125 to 125: in the example 232 - 125 = 107, and 192 x 107 / 128 = 160.5
  // is floored to 160 pixels.
  const int64_t num = int64_t(shift) * (((d * d + 71) % 251) - 125);
  return static_cast<int32_t>(std::floor(static_cast<double>(num) / 128));
}

void LGlitchParams::SetFrameCounter(double frameTime, double speed) {
  // NaN or negative speeds would make the conversion undefined (or huge):
  // they count as 0, and a product past the counter's range saturates.
  if (!std::isfinite(speed) || speed < 0) speed = 0;
  if (!std::isfinite(frameTime) || frameTime < 0) frameTime = 0;
  const double product = frameTime * speed * 0.0625;
  frameCounter = !(product < 1.8446744073709552e19) ? UINT64_MAX : static_cast<uint64_t>(product);
}

int32_t GlitchSplitDistance(int32_t width, double split) {
  const double s = std::isnan(split) ? 0.0 : std::clamp(split, -1.0, 1.0);
  // At most a quarter of the width: 1920 at 0.5 gives 240. A negative split swaps the sides of red
  // and blue.
  return static_cast<int32_t>(width * s) / 4;
}

bool LGlitchParams::ApplyGpu(LImageBuffer& image) const {
  if (!IsGpuUsable() || !image.IsValid() || image.format != kPixelBgra32 || image.width > 32767) return false;
  LGlitchBands bands;
  bands.Init(image.width, image.height, density, bandHeight, shiftWidth, frameCounter);
  LImageBuffer column;
  column.Allocate(LImageFormat(kPixelBgra32, 1, image.height));
  if (!column.IsValid()) return false;
  const float rows[12] = {float(image.width), float(bands.phase), float(image.height), float(bands.period), 0,
                          float(bands.shift), float(bands.density), float(bands.hashA), float(bands.hashB)};
  LImageBuffer shifts, shifted;
  if (!TryKernelPass(GlitchRowShader(), rows, 12, shifts, column, column)) return false;
  const float block[8] = {float(image.width), 1.0f / image.width, 0, 0,
                          float(GlitchSplitDistance(image.width, split))};
  if (!TryKernelPass2(GlitchShiftShader(), block, 8, shifted, image, shifts, image)) return false;
  // The image is replaced only after both passes succeed, so a refusal leaves the CPU path its
  // original pixels.
  image.MoveFrom(shifted);
  return true;
}

int32_t LGlitchParams::Apply(LImageBuffer& image) const {
  if (ApplyGpu(image)) return 0;
  if (!image.IsValid() || image.format == kPixelOpaque32) return 2;
  Layout layout;
  if (!LayoutOf(image.format, &layout)) {
    LImageBuffer bgr;
    bgr.Allocate(LImageFormat(kPixelBgr24, image.width, image.height));
    if (!bgr.IsValid() || !bgr.ConvertFrom(image)) return 2;
    // The caller's image stays in 24-bit BGR after this, whatever format it came in.
    image.MoveFrom(bgr);
    LayoutOf(kPixelBgr24, &layout);
  }
  LGlitchBands bands;
  bands.Init(image.width, image.height, density, bandHeight, shiftWidth, frameCounter);
  return GlitchRows(image, bands, GlitchSplitDistance(image.width, split), layout);
}
