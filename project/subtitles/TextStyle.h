// LTextStyle: what a piece of on-screen text says and how it looks (face,
// size, colours, outline, shadow, background box, alignment). Each field
// persists as a settings value of the same name in a section such as
// "SubtitleSettings". Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

inline constexpr int kTextFaceChars = 260;  // with the terminator

struct LTextStyle {
  LTextStyle() { SetDefaults(); }
  LTextStyle(const LTextStyle& other) { *this = other; }
  LTextStyle& operator=(const LTextStyle& other);

  // Fills the record from the section's values, each missing one with its
  // read default (shadow orientation 0 there); a null section gives
  // SetDefaults (orientation 315). A vertical alignment above 2 reads as 2,
  // a horizontal one above 2 as 1.
  void ReadSettings(const char16_t* section);
  // The reset values; the text becomes empty.
  void SetDefaults();
  // Every field equal; the float fields within a float's epsilon, the
  // shadow radius within a double's.
  bool operator==(const LTextStyle& other) const;
  bool operator!=(const LTextStyle& other) const { return !(*this == other); }
  // Copies at most 259 characters and terminates.
  void SetFace(const char16_t* face);

  LStringW Text;  // lines separated by "\r\n"
  int32_t TextColor = 0xFFFFFF;
  int32_t TextHeightPercent = 10;
  int32_t TextMarginPercent = 3;
  int32_t TextWeight = 400;
  int32_t TextFamily = 32;
  bool TextUnderline = false;
  bool TextItalic = false;
  char16_t TextFace[kTextFaceChars] = {};
  bool TextStrikeOut = false;
  int32_t TextCharSet = 0;
  bool TextWrap = true;
  bool TextBackground = false;
  bool TextFullBackground = false;
  int32_t TextBackColor = 0;
  uint8_t TextBackOpacity = 255;
  float TextRoundedBackground = 0.0f;
  bool TextBorder = false;
  int32_t TextBorderColor = 0;
  float TextBorderScale = 0.05f;
  bool TextShadow = false;
  int32_t TextShadowColor = 0;
  double TextShadowRadius = 0.0;
  float TextShadowOffset = 0.0f;
  float TextShadowOrientation = 315.0f;
  uint8_t TextShadowOpacity = 255;
  int32_t TextVerticalAlign = 2;    // 0 top, 1 middle, 2 bottom
  int32_t TextHorizontalAlign = 1;  // 0 left, 1 centre, 2 right
};

// Keeps values from files and records drawable: height 1..100, border
// scale 0..1, shadow offset and radius 0..50, orientation 0..360 (not
// finite: their defaults), alignments 0..2, colours within 24 bits.
void ClampTextStyle(LTextStyle* style);
