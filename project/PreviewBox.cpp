/*
 * Computes preview sizes with 64-bit products, so that large sides do not overflow. Proportions
 * are compared by cross-multiplication, and the side that meets the box first decides the scale.
 * The 360-degree size starts from an already fitted one.
 */
#include "project/PreviewBox.h"

namespace {

constexpr int64_t kBoxW = kPreviewBoxWidth;
constexpr int64_t kBoxH = kPreviewBoxHeight;
constexpr int64_t k360AreaLimit = 2073600;  // 1920 × 1080

int32_t Even(int64_t side) { return static_cast<int32_t>(side % 2 ? side + 1 : side); }

}  // namespace

void FitSizeToPreviewBox(int32_t width, int32_t height, int32_t* x, int32_t* y) {
  if (width <= 0 || height <= 0) return;
  int64_t w = width, h = height;
  int64_t rw = w, rh = h;
  if (h * kBoxW < w * kBoxH) {
    // Adding half the divisor rounds to nearest: 1000 × 500 becomes 768 wide and (384000 + 500) /
    // 1000 = 384 high.
    if (w > kBoxW) rw = kBoxW, rh = (h * kBoxW + w / 2) / w;
  } else if (h > kBoxH) {
    rw = (w * kBoxH + h / 2) / h, rh = kBoxH;
  }
  if (rw != w || rh != h) {
    // Very flat pictures would otherwise lose a side: 4000 × 3 gives a height of 1, raised to 2.
    rw = rw < 2 ? 2 : Even(rw);
    rh = rh < 2 ? 2 : Even(rh);
  }
  *x = static_cast<int32_t>(rw);
  *y = static_cast<int32_t>(rh);
}

void FitAspectToPreviewBox(int32_t ratioX, int32_t ratioY, int32_t* x, int32_t* y) {
  if (ratioX == 0 || ratioY == 0) {
    *x = kPreviewBoxWidth;
    *y = kPreviewBoxHeight;
    return;
  }
  int64_t a = ratioX, b = ratioY;
  if (b * kBoxW < a * kBoxH) {
    *x = kPreviewBoxWidth;
    *y = Even((b * kBoxW + a / 2) / a);
  } else {
    *x = Even((a * kBoxH + b / 2) / b);
    *y = kPreviewBoxHeight;
  }
}

void ScalePreviewSizeFor360(int32_t sourceWidth, int32_t sourceHeight, int32_t* x, int32_t* y) {
  int64_t w, h;
  if (sourceHeight != 0 && sourceHeight < 3 * static_cast<int64_t>(*y)) {
    w = sourceWidth;
    h = sourceHeight;
  } else {
    w = 3 * static_cast<int64_t>(*x);
    h = 3 * static_cast<int64_t>(*y);
  }
  // From 768 × 384 and a large source, 2304 × 1152 has 2654208 pixels; the factor 0.78125 makes it
  // 1800 × 900.
  if (w * h > k360AreaLimit) {
    // The factor is the ratio of the areas, so the result lies well inside the limit.
    double factor = static_cast<double>(k360AreaLimit) / static_cast<double>(w * h);
    w = static_cast<int64_t>(static_cast<double>(w) * factor);
    h = static_cast<int64_t>(static_cast<double>(h) * factor);
  }
  *x = Even(w);
  *y = Even(h);
}
