/*
 * Converts colours between RGB and three hue-based models, blends packed pixels and samples an
 * image between its pixels. The conversions stand alone and work on single colours. The blends and
 * LerpColor share Mix, the integer step that weighs two bytes by an alpha of 0 to 255.
 * SampleBilinear fetches four neighbours through FetchPixelClamped and joins them with three
 * LerpColor calls, moving the caller's cursor as it goes.
 */
#include "frame/ColourModels.h"

#include <algorithm>
#include <cmath>

#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"

namespace {

uint8_t RoundByte(float v) {
  const float r = std::round(v);  // half away from zero
  return static_cast<uint8_t>(std::clamp(r, 0.0f, 255.0f));
}

uint8_t ByteOf(uint32_t p, int k) { return static_cast<uint8_t>(p >> (8 * k)); }

// ((a x (255 - alpha) + o x alpha + 1) x 257) >> 16: the blended byte.
uint32_t Mix(int32_t a, int32_t o, int32_t alpha) {
  // Multiplying by 257 and shifting by 16 stands in for dividing by 255. With a = 100, o = 200 and
  // alpha = 128 the sum is 38300 and the result 150. Alpha 0 returns exactly a and alpha 255
  // exactly o.
  return static_cast<uint32_t>(((a * (255 - alpha) + o * alpha + 1) * 257) >> 16);
}

// op receives the base byte first and the blend byte second, and must answer within 0 to 255, or
// its bits would spill into the next channel. The alpha of blend is ignored.
template <typename Blend>
uint32_t BlendPixel(uint32_t base, uint32_t blend, uint8_t opacity, Blend op) {
  if (opacity == 0) return base;
  uint32_t out = base & 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const int32_t a = ByteOf(base, k), c = ByteOf(blend, k);
    out |= Mix(a, op(a, c), opacity) << (8 * k);
  }
  return out;
}

}  // namespace

LHsl RgbToHsl(const uint8_t rgb[3]) {
  const double p0 = rgb[0], p1 = rgb[1], p2 = rgb[2];
  const double mx = std::max({p0, p1, p2}), mn = std::min({p0, p1, p2});
  LHsl out;
  // The factor is 1/510, the mean of the two extremes scaled to 0 to 1.
  out.l = (mx + mn) * 0.00196078431372549;
  // Greys leave with hue and saturation 0, which also keeps d from being a zero divisor below.
  if (mx == mn) return out;
  const double d = mx - mn;
  out.s = out.l < 0.5 ? d / (mx + mn) : d / (510 - mx - mn);
  // The second tests settle ties. Yellow (255, 255, 0) skips the first branch and gets -1/6 + 1/3
  // = 1/6; magenta (255, 0, 255) takes the first and gets -1/6.
  if (p0 == mx && p1 != mx)
    out.h = (p1 - p2) / (6 * d);
  else if (p1 == mx && p2 != mx)
    out.h = (p2 - p0) / (6 * d) + 1.0 / 3;
  else
    out.h = (p0 - p1) / (6 * d) + 2.0 / 3;
  return out;
}

void HslToRgb(double h, double s, double l, uint8_t rgb[3]) {
  // Taking the fraction first lets in the negative hues that RgbToHsl can return.
  const double x = (h - std::floor(h)) * 6;
  // Each weight is a trapezoid over the six sixths of the turn, from 0 to 1. At x = 2 the weights
  // are 0, 1, 0, which is pure green.
  const double wr = x <= 1 ? 1 : x < 2 ? 2 - x : x <= 4 ? 0 : x < 5 ? x - 4 : 1;
  const double wg = x < 1 ? x : x <= 3 ? 1 : x < 4 ? 4 - x : 0;
  const double wb = x < 2 ? 0 : x < 3 ? x - 2 : x <= 5 ? 1 : 6 - x;
  const double w[3] = {wr, wg, wb};
  for (int k = 0; k < 3; ++k) {
    const double m = 1 + s * (2 * w[k] - 1);
    // With l = 0.75 and s = 1, a weight of 1 gives 255.5, clamped to 255, and a weight of 0 gives
    // 128. The added 0.5 makes the cast round.
    const double v = l < 0.5 ? l * m * 255 + 0.5 : ((1 - l) * m + 2 * l - 1) * 255 + 0.5;
    rgb[k] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
}

LHsv RgbToHsv(const uint8_t rgb[3]) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  LHsv out;
  out.v = static_cast<uint8_t>(mx);
  // This covers black too, so the division by mx below never meets 0.
  if (mx == mn) return out;
  const float d = mx - mn;
  out.s = d / mx;
  // The d / 2 terms cancel when two of these are subtracted: db - dg is (g - b) / (6 * d).
  const float dr = ((mx - r) / 6 + d / 2) / d, dg = ((mx - g) / 6 + d / 2) / d, db = ((mx - b) / 6 + d / 2) / d;
  if (r == mx)
    out.h = db - dg;
  else if (g == mx)
    out.h = 1.0f / 3 + dr - db;
  else
    out.h = 2.0f / 3 + dg - dr;
  // Magenta comes out as -1/6 and is wrapped to 5/6.
  if (out.h < 0) out.h += 1;
  if (out.h > 1) out.h -= 1;
  return out;
}

// Takes v as a fraction of 1, while RgbToHsv returns it as a byte, so divide by 255 between the
// two.
void HsvToBgra(float h, float s, float v, uint8_t bgra[4]) {
  float rgb[3];
  if (s == 0) {
    rgb[0] = rgb[1] = rgb[2] = v * 255;
  } else {
    // A hue of 1 or more counts as 0. For h = 0.5 with s and v at 1, x is 3 and row 3 gives 0,
    // 255, 255, which is cyan.
    const float x = h >= 1 ? 0 : 6 * h;
    const int32_t i = static_cast<int32_t>(x);
    const float f = x - i;
    const float tv = v * 255, p = (1 - s) * v * 255, q = (1 - f * s) * v * 255, t = (1 - (1 - f) * s) * v * 255;
    const float table[6][3] = {{tv, t, p}, {q, tv, p}, {p, tv, t}, {p, q, tv}, {t, p, tv}, {tv, p, q}};
    // Keeps a negative hue from indexing before the table.
    const int32_t row = std::clamp(i, 0, 5);
    for (int k = 0; k < 3; ++k) rgb[k] = table[row][k];
  }
  bgra[0] = RoundByte(rgb[2]);
  bgra[1] = RoundByte(rgb[1]);
  bgra[2] = RoundByte(rgb[0]);
  bgra[3] = 255;
}

LHueChromaLuma RgbToHueChromaLuma(const uint8_t rgb[3]) {
  const float r = rgb[0] / 255.0f, g = rgb[1] / 255.0f, b = rgb[2] / 255.0f;
  LHueChromaLuma out;
  if (!(rgb[0] == rgb[1] && rgb[1] == rgb[2])) {
    const float c = std::max({r, g, b}) - std::min({r, g, b});
    float hue;
    // The mix of strict and loose comparisons puts each ordering of the channels, ties included,
    // in exactly one of the six sectors. In each, the fraction runs from 0 towards 1 as the middle
    // channel moves between the extremes.
    if (r >= g && g >= b)
      hue = 60 * (g - b) / c;
    else if (g > r && r >= b)
      hue = 60 + 60 * (g - r) / c;
    else if (g >= b && b > r)
      hue = 120 + 60 * (b - r) / c;
    else if (b > g && g > r)
      hue = 180 + 60 * (b - g) / c;
    else if (b > r && r >= g)
      hue = 240 + 60 * (r - g) / c;
    else
      hue = 300 + 60 * (r - b) / c;
    out.hue = std::fmod(hue, 360.0f);
    if (out.hue < 0) out.hue += 360;
    out.chroma = std::clamp(c, 0.0f, 1.0f);
  }
  out.luma = std::clamp(0.3f * r + 0.59f * g + 0.11f * b, 0.0f, 1.0f);
  return out;
}

// Solves for the one channel m that gives the wanted luma under the weights 0.3, 0.59 and 0.11,
// then places the others c and x away from it. m is the lowest channel in the first, third and
// fifth sectors and the highest in the rest. Hue 0, chroma 1, luma 0.3 gives m = 0 and pure red.
void HueChromaLumaToRgb(float hue, float chroma, float luma, uint8_t rgb[3]) {
  const float h = hue, c = chroma, y = luma;
  // A hue of exactly 360 lands in the last sector with x = c, the same colour as 0. Other hues
  // outside the turn must be wrapped by the caller.
  const float start = h >= 0 && h < 360 ? std::floor(h / 60) * 60 : 300;
  const float x = (h - start) * c / 60;
  float r, g, b;
  if (h >= 0 && h < 60) {
    const float m = y - 0.3f * c - 0.59f * x;
    r = m + c, g = m + x, b = m;
  } else if (h >= 60 && h < 120) {
    const float m = y + 0.11f * c + 0.3f * x;
    r = m - x, g = m, b = m - c;
  } else if (h >= 120 && h < 180) {
    const float m = y - 0.59f * c - 0.11f * x;
    r = m, g = m + c, b = m + x;
  } else if (h >= 180 && h < 240) {
    const float m = y + 0.3f * c + 0.59f * x;
    r = m - c, g = m - x, b = m;
  } else if (h >= 240 && h < 300) {
    const float m = y - 0.11f * c - 0.3f * x;
    r = m + x, g = m, b = m + c;
  } else {
    const float m = y + 0.59f * c + 0.11f * x;
    r = m, g = m - c, b = m - x;
  }
  // Channels beyond 0 to 1 are clamped here, so the luma is not kept for such colours.
  rgb[0] = RoundByte(r * 255);
  rgb[1] = RoundByte(g * 255);
  rgb[2] = RoundByte(b * 255);
}

uint32_t BlendOverlay(uint32_t base, uint32_t blend, uint8_t opacity) {
  return BlendPixel(base, blend, opacity, [](int32_t a, int32_t c) {
    // The base decides the branch: a = 64 with c = 128 gives 64, and a = 200 with c = 200 gives
    // 255 - 23 = 232.
    return a < 128 ? (a * c) >> 7 : 255 - (((255 - a) * (255 - c)) >> 7);
  });
}

uint32_t BlendLinearLight(uint32_t base, uint32_t blend, uint8_t opacity) {
  return BlendPixel(base, blend, opacity, [](int32_t a, int32_t c) {
    // The blend decides the branch: on a = 100, c = 200 adds 144 to give 244 and c = 100 takes
    // away 55 to give 45.
    return c < 128 ? std::max(0, a + 2 * c - 255) : std::min(255, a + 2 * (c - 128));
  });
}

uint32_t LerpColor(uint32_t a, uint32_t b, double fraction) {
  // NaN is caught first, because clamp would let it through to the integer cast.
  const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  const int32_t c = static_cast<int32_t>(f * 255);
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) out |= Mix(ByteOf(a, k), ByteOf(b, k), c) << (8 * k);
  return out;
}

uint32_t FetchPixelClamped(LPixelCursor& cursor, const LImageBuffer& image, int32_t x, int32_t y) {
  if (!cursor.start || image.width <= 0 || image.height <= 0) return 0;
  const int32_t cx = std::clamp(x, 0, image.width - 1), cy = std::clamp(y, 0, image.height - 1);
  // The address is worked out from start each time, so fetches may come in any order.
  cursor.current = cursor.start + static_cast<ptrdiff_t>(cy) * cursor.lineStep +
                   static_cast<ptrdiff_t>(cx) * cursor.pixelStep;
  uint8_t c[4];
  cursor.Read(c);
  // A point outside keeps the colour of the nearest edge pixel and loses only its alpha, so
  // samples across the border fade out without shifting towards black.
  if (cx != x || cy != y) c[3] = 0;
  return c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<uint32_t>(c[3]) << 24);
}

uint32_t SampleBilinear(LPixelCursor& cursor, const LImageBuffer& image, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  // The bound is 2^31 - 128, which leaves room for the i + 1 and j + 1 below.
  x = std::clamp(x, -2147483520.0, 2147483520.0);
  y = std::clamp(y, -2147483520.0, 2147483520.0);
  // At x = 2.25 the columns are 2 and 3, and the second gets weight 63 of 255. At x = -0.25 the
  // cast gives column 0, and LerpColor clamps the negative fraction to 0.
  const int32_t i = static_cast<int32_t>(x), j = static_cast<int32_t>(y);
  const double fx = std::fmod(x, 1.0), fy = std::fmod(y, 1.0);
  const uint32_t top = LerpColor(FetchPixelClamped(cursor, image, i, j), FetchPixelClamped(cursor, image, i + 1, j), fx);
  const uint32_t bottom =
      LerpColor(FetchPixelClamped(cursor, image, i, j + 1), FetchPixelClamped(cursor, image, i + 1, j + 1), fx);
  return LerpColor(top, bottom, fy);
}
