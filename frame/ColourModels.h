// Colour models with their inverses (HSL in doubles, HSV, hue-chroma-luma
// with the weights 0.3, 0.59, 0.11), the overlay and linear-light blends of
// one BGRA pixel onto another, the mix of two packed colours and the
// clamped bilinear sampler built on it. All pure functions.
#pragma once

#include <cstdint>

struct LImageBuffer;
struct LPixelCursor;

struct LHsl {
  double h = 0;  // fraction of a turn, not wrapped (-1/6 .. 5/6)
  double s = 0;
  double l = 0;
};

struct LHsv {
  float h = 0;  // fraction of a turn in [0, 1]
  float s = 0;
  uint8_t v = 0;
};

struct LHueChromaLuma {
  float hue = 0;  // degrees in [0, 360)
  float chroma = 0;
  float luma = 0;
};

// rgb: three bytes red, green, blue in that order.
LHsl RgbToHsl(const uint8_t rgb[3]);
void HslToRgb(double h, double s, double l, uint8_t rgb[3]);
LHsv RgbToHsv(const uint8_t rgb[3]);
// The pixel as blue, green, red, 255.
void HsvToBgra(float h, float s, float v, uint8_t bgra[4]);
LHueChromaLuma RgbToHueChromaLuma(const uint8_t rgb[3]);
void HueChromaLumaToRgb(float hue, float chroma, float luma, uint8_t rgb[3]);

// BGRA pixels packed with blue in the low byte; the alpha is the base's and
// opacity 0 returns the base.
uint32_t BlendOverlay(uint32_t base, uint32_t blend, uint8_t opacity);
uint32_t BlendLinearLight(uint32_t base, uint32_t blend, uint8_t opacity);
// a toward b by the fraction (clamped to [0, 1]), in 1/255 steps.
uint32_t LerpColor(uint32_t a, uint32_t b, double fraction);

// The pixel at (x, y) clamped into the image as packed BGRA; alpha 0 when
// the point lies outside. The cursor must be over the whole image (walk 0).
uint32_t FetchPixelClamped(LPixelCursor& cursor, const LImageBuffer& image, int32_t x, int32_t y);
// Bilinear between the four pixels around (x, y); a negative fraction
// counts as 0 (truncation).
uint32_t SampleBilinear(LPixelCursor& cursor, const LImageBuffer& image, double x, double y);
