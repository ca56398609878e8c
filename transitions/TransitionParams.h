// The parameter texts shared by the colour-bearing transition types: the
// colour (four numbers red, green, blue, alpha) and the Custom Fade fields.
#pragma once

#include <cstdint>

struct LTransitionColor {
  uint32_t rgb = 0xFF00FF;  // red bits 0-7, green 8-15, blue 16-23; magenta by default
  uint8_t alpha = 255;

  // The BGRA32 pixel word 0xAARRGGBB.
  uint32_t PixelWord() const;
};

// Longest parameter text, terminator excluded.
inline constexpr int32_t kTransitionTextMax = 259;

// Reads "%i %i %i %i"; fewer than four numbers or one outside 0..255 leaves
// the colour unchanged.
void ParseTransitionColor(LTransitionColor* color, const char16_t* text);
// Writes "%u %u %u %u" into an array of 260.
void FormatTransitionColor(const LTransitionColor& color, char16_t* text);
// Reads "%i %i %i %i %i %i"; anything unusable gives magenta, alpha 255,
// flag false and position 0. The flag is set only by 1.
void ParseCustomFadeParams(const char16_t* text, LTransitionColor* color, bool* throughColor, int32_t* position);
// Writes "%u %u %u %u %i %i" into an array of 260.
void FormatCustomFadeParams(char16_t* text, const LTransitionColor& color, bool throughColor, int32_t position);

// The two corner flags of Page Flip and Page Curl: left from the first
// character, top from the second ('1' sets, anything else clears); a flag
// the text does not reach keeps its value.
void ParseCornerFlags(const char16_t* text, bool* left, bool* top);

// Reads up to count integers as the C library's "%i" does (decimal, 0x hex,
// leading 0 octal), separated by white space; returns how many were read.
int32_t ScanTransitionInts(const char16_t* text, int64_t* values, int32_t count);
