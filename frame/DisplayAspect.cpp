/*
 * Turns picture size and pixel aspect into a reduced display ratio, compares two such ratios, and
 * goes back from a wanted ratio to a pixel aspect, with a zero term standing for a missing ratio.
 */
#include "frame/DisplayAspect.h"

LRational LImageFormat::GetDisplayAspectRatio() const {
  if (width == 0 || height == 0) return {0, 0};
  LRational r = {width, height};
  // Without a full pixel aspect the pixels count as square; with 16/15, 720x576 gives 11520/8640,
  // which reduces to 4/3.
  if (aspectNum != 0 && aspectDen != 0) {
    LRational pixel = {aspectNum, aspectDen};
    r = MultiplyRational(pixel, r);
  }
  ReduceRational(r);
  return r;
}

bool HaveSameDisplayAspect(const LImageFormat& a, const LImageFormat& b) {
  LRational x = a.GetDisplayAspectRatio(), y = b.GetDisplayAspectRatio();
  bool xValid = x.numerator != 0 && x.denominator != 0;
  bool yValid = y.numerator != 0 && y.denominator != 0;
  if (xValid != yValid) return false;
  if (!xValid) return true;
  // 64-bit cross products: reduced terms of any size compare without wrapping.
  return static_cast<int64_t>(x.numerator) * y.denominator == static_cast<int64_t>(y.numerator) * x.denominator;
}

LRational SampleAspectFromDisplayAspect(LRational display, int32_t width, int32_t height) {
  if (display.numerator == 0 || display.denominator == 0) return {1, 1};
  // Square pixels already give this shape: for 1920x1080 at 16/9 both products are 17280.
  if (width != 0 && height != 0 &&
      static_cast<int64_t>(height) * display.numerator == static_cast<int64_t>(width) * display.denominator) {
    return {1, 1};
  }
  LRational r = display;
  MultiplyRational(r, {height, width});
  // A zero or negative term (no width, a negative ratio) describes no pixel.
  if (r.numerator <= 0 || r.denominator <= 0 || r.numerator > 255 || r.denominator > 255) return {1, 1};
  return r;
}
