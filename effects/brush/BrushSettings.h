// The brush of one hand-drawn stroke: radius, spacing, jitters, counts,
// colour and the tip image, with its text form (the "brush" value inside a
// stroke's text). Damaged texts are clamped, never refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct LImageBuffer;

// The most particles one dab may ask for; larger counts in a text read as this.
inline constexpr uint64_t kMostBrushCount = 1000;

struct LBrushSettings {
  uint8_t flags[11] = {};  // flag 2: scatter along x; 3: along y; 7: spacing shrinks with the factor
  float radius = 5.0f;
  float roundness = 1.0f;
  float rotation = 0.0f;
  float hardness = 1.0f;
  float spacing = 0.5f;
  uint64_t count = 1;
  uint64_t countFade = 0;
  uint64_t scatterFade = 0;
  float scatter = 0.0f;
  float rotationJitter = 0.0f;
  float countJitter = 0.0f;
  float sizeJitter = 0.0f;
  float colourJitter = 0.0f;
  float width = 1.0f;
  // Shared between copies; the last holder releases it.
  std::shared_ptr<LImageBuffer> tipImage;
  uint32_t colour = 0;

  std::string ToText() const;
  // Changes only the fields whose keys the text holds; the tip image stays.
  void FromText(const char* text);
  // The tip image is not compared; floats agree within 2^-23.
  bool Equals(const LBrushSettings& other) const;
  // Everything but the tip image; the source's tip image, when it has one,
  // is shared in place of this record's.
  void CopyFrom(const LBrushSettings& source);
  // A BGRA32 copy of the image becomes the tip image; false (nothing
  // changed) when it could not be made.
  bool SetTipImage(const LImageBuffer& image);
};

// The whole text of the brush record in the stored key order.
std::string FormatBrushSettings(const LBrushSettings& settings);

// Hexadecimal as the C library's "%X" reads it (spaces, a sign, an optional
// "0x", then digits up to the first other character); false when no digit
// follows. The value is taken modulo 2^32 (the sign negates it).
bool ScanHexUInt32(const char* text, uint32_t* out);
