// The font record of text clips and titles: face, size with its unit and
// style; the text colour is kept beside it.
#pragma once

#include <cstdint>

enum LFontSizeUnit : int32_t {
  kFontUnitPoint = 1,
  kFontUnitPixel = 2,
  kFontUnitMillimetre = 3,
  kFontUnitWorld = 4,
};

struct LFontSpec {
  char16_t faceName[260] = {};
  float size = 0;
  int32_t sizeUnit = kFontUnitPoint;
  float scale = 1.0f;  // a further factor the record carries; copied as it is
  uint32_t style = 0;

  // Copies size, unit, factor and style, then the face name (at most 259
  // characters, terminated).
  void Assign(const LFontSpec& other);
};
