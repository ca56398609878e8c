/*
 * Computes a tone curve for 256 levels and, in RGB565 mode, spreads it over a table of all 65536
 * pixel values. Build skips the work while the mode is unchanged and the owner has not set dirty.
 */
#include "base/media/ToneTable.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"

LToneTable::~LToneTable() { CheckedFree(rgb565Table); }

uint8_t LToneTable::Curve(int32_t level) const {
  double k = (contrast + 100) * 0.01;
  // Contrast 20 gives 1.2² = 1.44, which stretches distances from mid-grey; -100 gives 0, a flat
  // grey.
  k *= k;
  int32_t a = level + brightness;
  a = a < 0 ? 0 : (a > 255 ? 255 : a);
  double c = ((a / 255.0 - 0.5) * k + 0.5) * 255.0;
  if (std::isnan(c)) c = 0;
  c = c < 0 ? 0 : (c > 255 ? 255 : c);
  double out = std::pow(c / 255.0, 1.0 / gamma) * 255.0 + 0.5;
  if (!(out >= 0)) out = 0;  // a gamma of 0 or a NaN curve
  // Clamped before the cast, since an infinite result has no integer value.
  return static_cast<uint8_t>(out > 255 ? 255 : static_cast<int32_t>(out));
}

bool LToneTable::Build(bool rgb565Mode) {
  if (rgb565Mode == rgb565 && !dirty && (!rgb565Mode || rgb565Table)) return true;
  // Computed once per level, so the large loop needs lookups instead of pow calls.
  uint8_t curve[256];
  for (int32_t v = 0; v < 256; ++v) curve[v] = Curve(v);
  if (!rgb565Mode) {
    for (int v = 0; v < 256; ++v) levels[v] = curve[v];
  } else {
    if (!rgb565Table) rgb565Table = static_cast<uint16_t*>(CheckedMalloc(65536 * sizeof(uint16_t)));
    // The mode and dirty flag stay as they were, so a later call tries again.
    if (!rgb565Table) return false;
    for (uint32_t v = 0; v < 65536; ++v) {
      // Widen 5 and 6 bits to 8 by repeating their top bits below them.
      uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
      uint32_t r8 = (r << 3) | (r >> 2), g8 = (g << 2) | (g >> 4), b8 = (b << 3) | (b >> 2);
      rgb565Table[v] = static_cast<uint16_t>(((curve[r8] >> 3) << 11) | ((curve[g8] >> 2) << 5) | (curve[b8] >> 3));
    }
  }
  rgb565 = rgb565Mode;
  dirty = false;
  return true;
}
