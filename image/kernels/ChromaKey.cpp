/*
 * Makes pixels transparent by their squared distance from a key colour. SetMode chooses the
 * distance measure and stores the key's chroma; SetThresholds then scales the tolerances to that
 * measure, so it has to be called after SetMode, and again if the measure changes. KeyFrame runs
 * KeyPixel in place over each row and asks about cancelling only before the first.
 */
#include "image/kernels/ChromaKey.h"

#include <algorithm>

#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

constexpr int64_t kLargestRgbDistance = 585225;  // 9 x 255^2

}  // namespace

// The weights are scaled by ten million and sum to zero, so any grey gives 128. Pure blue gives
// 127 + 128 = 255. The 64-bit constants keep the products from overflowing.
int32_t KeyChromaBlue(int32_t r, int32_t g, int32_t b) {
  return static_cast<int32_t>((5000000LL * b - 1687359LL * r - 3312641LL * g - 5000000LL) / 10000000LL) + 128;
}

int32_t KeyChromaRed(int32_t r, int32_t g, int32_t b) {
  return static_cast<int32_t>((5000000LL * r - 813124LL * b - 4186876LL * g - 5000000LL) / 10000000LL) + 128;
}

void LChromaKey::SetMode(int32_t mode) {
  if (mode == 0) {
    rgbDistance = 1;
  } else if (mode == 1) {
    rgbDistance = 0;
  } else {
    // Greys share the same chroma, so a near-grey key needs RGB distance: 100, 103, 101 has a
    // spread of 3 and selects it.
    const int32_t hi = std::max({keyRed, keyGreen, keyBlue}), lo = std::min({keyRed, keyGreen, keyBlue});
    rgbDistance = hi - lo < 5 ? 1 : 0;
  }
  keyCb = KeyChromaBlue(keyRed, keyGreen, keyBlue);
  keyCr = KeyChromaRed(keyRed, keyGreen, keyBlue);
}

void LChromaKey::SetThresholds(uint8_t lo, uint8_t hi) {
  int32_t l = lo, h = hi;
  // For example, lo 200 and hi 100 become 100 and 201; 255 and 255 become 254 and 255.
  if (l >= h) {
    const int32_t swappedLow = std::min<int32_t>(hi, 254);
    h = lo >= 254 ? 255 : lo + 1;
    l = swappedLow;
  }
  // RGB thresholds grow linearly with the byte, chroma thresholds with its square: 10 gives 11520
  // or 100.
  if (rgbDistance) {
    low = l * 1152, high = h * 1152;
  } else {
    low = l * l, high = h * h;
  }
}

void LChromaKey::KeyPixel(const uint8_t s[4], uint8_t d[4]) const {
  int64_t distance;
  if (rgbDistance) {
    const int64_t db = s[0] - keyBlue, dg = s[1] - keyGreen, dr = s[2] - keyRed;
    distance = 4 * dg * dg + 2 * dr * dr + 3 * db * db;
  } else {
    const int64_t cb = keyCb - KeyChromaBlue(s[2], s[1], s[0]), cr = keyCr - KeyChromaRed(s[2], s[1], s[0]);
    distance = cb * cb + cr * cr;
  }
  if (distance < low) {
    d[0] = d[1] = d[2] = d[3] = 0;
    return;
  }
  // KeyFrame passes the same pointer twice, so the copy is skipped there.
  if (d != s) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
  if (distance >= high) return;
  const int64_t a = rgbDistance ? 255 - (distance + 2294) * 255 / kLargestRgbDistance
                                : (distance - low) * 255 / std::max<int64_t>(1, high - low);
  // Taking the smaller value means keying never raises the alpha a pixel already had.
  d[3] = static_cast<uint8_t>(std::clamp<int64_t>(std::min<int64_t>(a, s[3]), 0, 255));
}

int32_t LChromaKey::KeyFrame(LProgressSink& sink, LImageBuffer& frame) const {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || frame.width <= 0 || frame.height <= 0) return 2;
  if (sink.IsCancelled()) return 1;
  uint8_t* bits = frame.GetBits();
  if (!bits) return 2;
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) KeyPixel(q, q);
  }
  sink.SetProgress(1);
  return 0;
}
