/*
 * Blurs a frame around or away from its centre by unrolling it into a polar image, averaging there
 * and rolling the result back. LPolarBlur::Apply runs the steps in order: Init sizes and allocates
 * the polar image, ToPolar fills it, one of the two box blurs changes it, and FromPolar writes the
 * frame. LPolarMap carries the pointers to both images between these steps, so both must outlive
 * it. The frame is written only in the last step.
 */
#include "effects/kernels/PolarBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/containers/MemoryCheck.h"
#include "frame/ImageBuffer.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

// A plain view of an image's pixels that owns nothing. At assumes four bytes per pixel, which
// PixelsOf ensures by accepting only BGRA32, and does no bounds check.
struct PolarPixels {
  uint8_t* bits = nullptr;
  uint64_t stride = 0;
  int32_t w = 0, h = 0;
  uint8_t* At(int32_t x, int32_t y) const { return bits + y * stride + 4 * static_cast<size_t>(x); }
};

bool PixelsOf(LImageBuffer& image, PolarPixels* out) {
  if (!image.IsValid() || image.format != kPixelBgra32) return false;
  out->bits = image.GetBits();
  out->stride = image.stride0;
  out->w = image.width;
  out->h = image.height;
  return out->bits != nullptr;
}

// A coordinate reflected into [0, size): -k for negatives, 2 size - k - 1
// past the end, 0 beyond twice the size.
int32_t Reflect(int32_t k, int32_t size) {
  // With size 10, -3 becomes 3, 12 becomes 20 - 12 - 1 = 7, and 25 would become -6 and so ends as
  // 0.
  if (k < 0) k = -k;
  if (k >= size) k = 2 * size - k - 1;
  return k < 0 || k >= size ? 0 : k;
}

// The four-pixel mix in 1/256 weights at (x, y) with xi, yi its floors.
void Mix4(const PolarPixels& p, int32_t xi, int32_t yi, float x, float y, uint8_t* out) {
  const float fx = x - xi, fy = y - yi;
  // The caller must make sure that xi + 1 and yi + 1 are inside the image. Each weight is cut to
  // an integer, so the four can sum to a little less than 256, and the mix cannot exceed 255.
  const int32_t w00 = static_cast<int32_t>((1 - fx) * (1 - fy) * 256), w10 = static_cast<int32_t>(fx * (1 - fy) * 256);
  const int32_t w01 = static_cast<int32_t>((1 - fx) * fy * 256), w11 = static_cast<int32_t>(fx * fy * 256);
  const uint8_t *a = p.At(xi, yi), *b = p.At(xi + 1, yi), *c = p.At(xi, yi + 1), *d = p.At(xi + 1, yi + 1);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>((w00 * a[k] + w10 * b[k] + w01 * c[k] + w11 * d[k]) / 256);
}

}  // namespace

void PolarImageSize(int32_t width, int32_t height, int32_t* columns, int32_t* rows) {
  *columns = 2 * width + 2 * height - 4;
  // The casts come before the products, which could overflow as integers. A 640 x 480 frame has a
  // diagonal of 800 and gets 2236 columns and 400 rows.
  const float diagonal = std::sqrt(static_cast<float>(width) * width + static_cast<float>(height) * height);
  *rows = static_cast<int32_t>(std::ceil(diagonal / 2));
}

void LPolarMap::Init(LImageBuffer& frame, LImageBuffer& polarImage) {
  cartesian = &frame;
  polar = &polarImage;
  // Emptying the image first lets every early return below signal failure the same way: the caller
  // finds the image invalid.
  polarImage.Reset();
  if (!frame.IsValid() || frame.width > 1000000 || frame.height > 1000000) return;
  int32_t n = 0, r = 0;
  PolarImageSize(frame.width, frame.height, &n, &r);
  if (n <= 0 || r <= 0) return;
  // Several hundred megabytes for the largest frames: refused up front when
  // the system cannot spare them, instead of failing somewhere later.
  if (!IsMemoryAvailableFor(SaturatingArrayBytes(static_cast<uint64_t>(n) * r, 4))) return;
  polarImage.Allocate(LImageFormat(frame.format, n, r));
  if (!polarImage.IsValid()) ReportAllocationFailure();
}

int32_t LPolarMap::ToPolar(int32_t rows) {
  PolarPixels f, p;
  if (!cartesian || !polar || !PixelsOf(*cartesian, &f) || !PixelsOf(*polar, &p)) return 2;
  const int32_t n = p.w, r = std::min(rows, p.h);
  // The centre uses integer halves and has to match the one in FromPolar, or the picture would
  // shift on its way back.
  const float cx = static_cast<float>(f.w / 2), cy = static_cast<float>(f.h / 2);
  for (int32_t i = 0; i < n; ++i) {
    const float theta = i * (1.0f / n) * kTwoPi;
    const float c = std::cos(theta), s = std::sin(theta);
    for (int32_t j = 0; j < r; ++j) {
      const float x = j * c + cx, y = j * s + cy;
      const int32_t xi = static_cast<int32_t>(std::floor(x)), yi = static_cast<int32_t>(std::floor(y));
      uint8_t* out = p.At(i, j);
      // The rows reach half the diagonal, so many samples fall outside the frame. Those take one
      // reflected pixel without mixing: y = 639 in a frame of 480 rows reads row 320.
      if (xi >= 0 && yi >= 0 && xi + 1 < f.w && yi + 1 < f.h)
        Mix4(f, xi, yi, x, y, out);
      else
        std::memcpy(out, f.At(Reflect(xi, f.w), Reflect(yi, f.h)), 4);
    }
  }
  return 0;
}

int32_t LPolarMap::FromPolar(int32_t rows) {
  PolarPixels f, p;
  if (!cartesian || !polar || !PixelsOf(*cartesian, &f) || !PixelsOf(*polar, &p)) return 2;
  const int32_t n = p.w, r = p.h, h = std::min(rows, f.h);
  const float cx = static_cast<float>(f.w / 2), cy = static_cast<float>(f.h / 2);
  for (int32_t x = 0; x < f.w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      const float dx = x - cx, dy = y - cy;
      float theta = std::atan2(dy, dx);
      // atan2 answers from -pi to pi, while the columns run from 0 to a full turn.
      if (theta < 0) theta += kTwoPi;
      const float u = theta * 0.15915494f * n;
      const float rho = std::sqrt(dx * dx + dy * dy);
      const int32_t ui = static_cast<int32_t>(std::floor(u)), ri = static_cast<int32_t>(std::floor(rho));
      // A pixel beyond the polar image keeps its old value. In a 640 x 480 frame the pixel (0, 0)
      // is 400 away from the centre, and the last row is 399.
      if (ui < 0 || ui >= n || ri < 0 || ri >= r) continue;
      // The last column and row have no neighbour for Mix4 to read, so their pixel is copied.
      if (ui == n - 1 || ri == r - 1)
        std::memcpy(f.At(x, y), p.At(ui, ri), 4);
      else
        Mix4(p, ui, ri, u, rho, f.At(x, y));
    }
  return 0;
}

int32_t BoxBlurRowsWrapped(LImageBuffer& image, int32_t radius, int32_t rows) {
  PolarPixels p;
  if (!PixelsOf(image, &p)) return 2;
  // The limit keeps the window of 2r + 1 no wider than the row, so no pixel is counted twice. A
  // radius of 0 or below leaves the image as it is.
  const int32_t w = p.w, r = std::min(radius, (w - 1) / 2);
  if (r <= 0) return 0;
  const int32_t len = 2 * r + 1;
  std::vector<uint8_t> line(static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < std::min(rows, p.h); ++y) {
    uint8_t* row = p.At(0, y);
    // The averages overwrite the row, but the running sum still needs the old values, so it reads
    // from this copy.
    std::memcpy(line.data(), row, line.size());
    int32_t sum[4] = {};
    for (int32_t k = -r; k <= r; ++k) {
      const uint8_t* q = &line[4 * static_cast<size_t>((k + w) % w)];
      for (int c = 0; c < 4; ++c) sum[c] += q[c];
    }
    for (int32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) row[4 * x + c] = static_cast<uint8_t>(std::min(255, sum[c] / len));
      // With w = 10 and r = 2 the window at x = 0 holds columns 8, 9, 0, 1 and 2. Moving on drops
      // column 8 and adds column 3.
      const uint8_t* leave = &line[4 * static_cast<size_t>((x - r + w) % w)];
      const uint8_t* enter = &line[4 * static_cast<size_t>((x + r + 1) % w)];
      for (int c = 0; c < 4; ++c) sum[c] += enter[c] - leave[c];
    }
  }
  return 0;
}

int32_t BoxBlurColumnsGrowing(LImageBuffer& image, int32_t radius, int32_t columns) {
  PolarPixels p;
  if (!PixelsOf(image, &p)) return 2;
  const int32_t rows = p.h, r = std::min(radius, (rows - 1) / 2);
  if (r <= 0) return 0;
  std::vector<uint8_t> column(static_cast<size_t>(rows) * 4);
  for (int32_t x = 0; x < std::min(columns, p.w); ++x) {
    for (int32_t y = 0; y < rows; ++y) std::memcpy(&column[4 * static_cast<size_t>(y)], p.At(x, y), 4);
    int32_t sum[4] = {column[0], column[1], column[2], column[3]};
    // Throughout the loop, sum covers the n consecutive rows that start at oldest. n is the
    // divisor, so it must change together with sum.
    int32_t n = 1, m = 0, target = 1, oldest = 0;
    bool growing = true;
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* out = p.At(x, y);
      for (int c = 0; c < 4; ++c) out[c] = n ? static_cast<uint8_t>(std::min(255, sum[c] / n)) : 0;
      const int32_t next = y + 1;
      if (next < rows && m + next < rows) {
        if (growing) {
          // With 100 rows and r = 10, next = 50 gives m = 5 and a target of 11. The limit on r
          // makes the target rise by less than one row per step on average, so adding one row at a
          // time keeps up.
          m = static_cast<int32_t>(std::round(static_cast<float>(next) / rows * r));
          target = 2 * m + 1;
        }
        const uint8_t* in = &column[4 * static_cast<size_t>(next)];
        if (n != target) {
          ++n;
        } else {
          const uint8_t* leave = &column[4 * static_cast<size_t>(oldest++)];
          for (int c = 0; c < 4; ++c) sum[c] -= leave[c];
        }
        // While n is short of the target a row is added and none leaves; at the target, one leaves
        // for each that enters.
        for (int c = 0; c < 4; ++c) sum[c] += in[c];
      } else if (n > 0) {
        // Once next + m reaches the row count, rows only leave. In the example above this starts
        // at next = 91, where m is 9.
        const uint8_t* leave = &column[4 * static_cast<size_t>(oldest++)];
        for (int c = 0; c < 4; ++c) sum[c] -= leave[c];
        --n;
        growing = false;
      }
    }
  }
  return 0;
}

int32_t LPolarBlur::Apply(LImageBuffer& frame) const {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !std::isfinite(amount)) return 2;
  LImageBuffer polarImage;
  LPolarMap map;
  map.Init(frame, polarImage);
  if (!polarImage.IsValid()) return 2;
  int32_t result = map.ToPolar(polarImage.height);
  if (result) return result;
  // Clamping first keeps the conversion to int32_t in range for huge amounts.
  const double a = std::clamp(amount, -1e6, 1e6);
  const int32_t r = static_cast<int32_t>(std::round(a));
  // A polar column runs outward from the centre and a row runs around it. Only the row blur wraps,
  // because the last angle is next to the first.
  result = radial ? BoxBlurColumnsGrowing(polarImage, r, polarImage.width)
                  : BoxBlurRowsWrapped(polarImage, r, polarImage.height);
  if (result) return result;
  return map.FromPolar(frame.height);
}
