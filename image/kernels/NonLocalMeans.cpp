/*
 * Averages each pixel with similar ones nearby, one offset at a time. The colours are first copied
 * out as floats; then, for each offset, a table of running sums of squared differences is built,
 * patch distances are read from it and turned into weights, and the weighted colours collect in
 * the sum planes. A final pass adds the pixel itself, divides by the total weight and writes back.
 * The frame's pixels are written only in that pass, so a cancelled run has changed none of them.
 */
#include "image/kernels/NonLocalMeans.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"

namespace {

// A float plane from the memory-checked allocation, freed with the holder.
struct LFloatPlane {
  float* values = nullptr;
  explicit LFloatPlane(uint64_t n) {
    values = AllocArrayIfMemoryAvailable<float>(n, 0.0f);
  }
  ~LFloatPlane() { CheckedFree(values); }
  // A copied holder would free the same array twice.
  LFloatPlane(const LFloatPlane&) = delete;
  LFloatPlane& operator=(const LFloatPlane&) = delete;
};

}  // namespace

int32_t NonLocalMeansDenoise(const LNonLocalMeansParams& params, LProgressSink& sink, LImageBuffer& frame) {
  if (!frame.IsValid()) return 2;
  const int32_t w = frame.width, h = frame.height;
  if (w < 12 || h < 12) return 0;
  LPixelCursor cursor;
  InitPixelReadWriteCursor(cursor, frame, 0);
  if (cursor.count == 0) return 2;
  const uint64_t n = static_cast<uint64_t>(w) * h;
  // The picture read once: colours 0..255 and the alpha to write back.
  std::vector<float> colour;
  std::vector<uint8_t> alpha;
  // 13 bytes a pixel: three colour floats (12) and one alpha byte. The vectors have no null to
  // test afterwards, so the check comes first.
  if (!IsMemoryAvailableFor(n * 13)) return 2;
  colour.resize(n * 3);
  alpha.resize(n);
  // i is later used as y * w + x, so the cursor must go row by row from the left, and the last
  // pass must follow the same order.
  for (uint64_t i = 0; !cursor.Done(); cursor.Next(), ++i) {
    uint8_t c[4];
    cursor.Read(c);
    colour[3 * i] = c[2], colour[3 * i + 1] = c[1], colour[3 * i + 2] = c[0];
    alpha[i] = c[3];
  }
  // The table has one row more than the picture. Row 0 is not written below and must stay zero, so
  // patches at the top edge need no special case.
  LFloatPlane sumR(n), sumG(n), sumB(n), weights(n), table(static_cast<uint64_t>(h + 1) * w);
  if (!sumR.values || !sumG.values || !sumB.values || !weights.values || !table.values) return 2;
  const double sigma = params.sigma, o = 2 * sigma * sigma;
  // The floor keeps the division by h2 defined when sigma or smoothing is 0.
  const double h2 = std::max(std::pow(sigma * params.smoothing, 2.0), 0.0001);
  const int32_t sr = std::max(0, params.searchRadius), pr = std::max(0, params.patchRadius);
  float* s = table.values;
  auto at = [&](int64_t row, int64_t column) -> float& { return s[row * w + column]; };
  for (int32_t dy = 0; dy <= sr; ++dy) {
    // Only offsets to the right and down are walked; each pair feeds both of its pixels, which
    // covers the opposite offsets too.
    for (int32_t dx = 0; dx <= sr; ++dx) {
      if (dx == 0 && dy == 0) continue;
      if (dx % 8 == 0 && sink.IsCancelled()) return 1;
      const int32_t cw = w - dx, ch = h - dy;
      if (cw <= 0 || ch <= 0) continue;
      // Running sums along each row and down the rows; the columns and rows
      // beyond the pairs repeat the last sums.
      for (int32_t y = 0; y < h; ++y) {
        if (y >= ch) {
          for (int32_t x = 0; x < w; ++x) at(y + 1, x) = at(y, x);
          continue;
        }
        float run = 0;
        for (int32_t x = 0; x < w; ++x) {
          if (x < cw) {
            const float* a = &colour[3 * (static_cast<uint64_t>(y) * w + x)];
            const float* b = &colour[3 * (static_cast<uint64_t>(y + dy) * w + x + dx)];
            // 65025 is 255 squared, so a black pixel against a white one adds 3.
            run += ((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2])) /
                   65025.0f;
            at(y + 1, x) = at(y, x) + run;
          } else {
            at(y + 1, x) = at(y + 1, cw - 1);
          }
        }
      }
      if (sink.IsCancelled()) return 1;
      for (int32_t y = 0; y < ch; ++y) {
        const int32_t y0 = std::max(0, y - pr), y1 = std::min(h - 1, y + pr);
        for (int32_t x = 0; x < cw; ++x) {
          const int32_t x0 = std::max(0, x - pr), x1 = std::min(w - 1, x + pr);
          // The sum over the clipped patch takes four table reads. There is no zero column on the
          // left, hence the test on x0.
          double d = at(y1 + 1, x1) - at(y0, x1);
          if (x0 > 0) d -= at(y1 + 1, x0 - 1) - at(y0, x0 - 1);
          const double e = std::max(d - o, 0.0);
          // With sigma 0.1 and smoothing 1, o is 0.02 and h2 is 0.01: a distance of 0.03 leaves e
          // = 0.01 and a weight of exp(-1), about 0.37.
          const float wt = e == 0 ? 1.0f : static_cast<float>(std::exp(-e / h2));
          const uint64_t i = static_cast<uint64_t>(y) * w + x, j = static_cast<uint64_t>(y + dy) * w + x + dx;
          sumR.values[i] += wt * colour[3 * j] / 255.0f;
          sumG.values[i] += wt * colour[3 * j + 1] / 255.0f;
          sumB.values[i] += wt * colour[3 * j + 2] / 255.0f;
          weights.values[i] += wt;
          sumR.values[j] += wt * colour[3 * i] / 255.0f;
          sumG.values[j] += wt * colour[3 * i + 1] / 255.0f;
          sumB.values[j] += wt * colour[3 * i + 2] / 255.0f;
          weights.values[j] += wt;
        }
      }
    }
  }
  InitPixelReadWriteCursor(cursor, frame, 0);
  // A hair above the quotient, so that a pixel alone keeps its exact value.
  auto channel = [](double sum, double weight) {
    return static_cast<uint8_t>(std::clamp(std::trunc(255.0 / weight * sum + 1e-3), 0.0, 255.0));
  };
  for (uint64_t i = 0; !cursor.Done(); cursor.Next(), ++i) {
    // The zero offset was skipped above, so the pixel itself joins here with weight 1, which also
    // keeps the divisor above zero.
    const double ws = weights.values[i] + 1.0;
    uint8_t c[4];
    c[2] = channel(sumR.values[i] + colour[3 * i] / 255.0f, ws);
    c[1] = channel(sumG.values[i] + colour[3 * i + 1] / 255.0f, ws);
    c[0] = channel(sumB.values[i] + colour[3 * i + 2] / 255.0f, ws);
    c[3] = alpha[i];
    cursor.Write(c);
  }
  return 0;
}
