// LColorPalette: the colours of an indexed image (blue, green, red each),
// with the entry that stands for transparent pixels when there is one.
#pragma once

#include <cstdint>

struct LPaletteColor {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
};

inline constexpr uint32_t kNoTransparentIndex = 0xFFFFFFFF;

class LColorPalette {
 public:
  LPaletteColor* entries = nullptr;  // owned
  uint64_t count = 0;
  uint32_t transparentIndex = kNoTransparentIndex;

  LColorPalette() = default;
  // n entries of black; count 0 when they cannot be had (3n overflowing
  // counts as a failed allocation).
  explicit LColorPalette(uint64_t n);
  ~LColorPalette();
  LColorPalette(const LColorPalette&) = delete;
  LColorPalette& operator=(const LColorPalette&) = delete;

  // Replaces the entries by n new ones of black; false (count 0) on failure.
  bool Reset(uint64_t n);
  // Keeps the first n entries (n at most count).
  void Shrink(uint64_t n);
  // Appends one entry; false (palette unchanged) on failure.
  bool Append(const LPaletteColor& colour);
  // The same entries and transparent index as source; false on failure.
  bool CopyFrom(const LColorPalette& source);
  bool HasTransparentIndex() const { return transparentIndex < count; }

  // The entry nearest to the colour (squared distance, equal weights, the
  // lowest index on ties), never the transparent one; 0 for a palette
  // without usable entries.
  uint32_t FindNearest(uint8_t blue, uint8_t green, uint8_t red) const;
};
