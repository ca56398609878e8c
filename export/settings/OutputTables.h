// The fixed tables around the export settings: file extension of each
// output type and back, the DivX and Xvid profiles, and the DV frame sizes.
#pragma once

#include <cstdint>

#include "export/settings/OutputType.h"

// ".mp4" and the like; the empty text for -1; ".avi" for 0, 7, 8, 14 and
// values outside the table. wmFormat 1 makes Windows Media ".asf".
const char16_t* OutputTypeExtension(LOutputType type, int32_t wmFormat);
// The type of a whole extension (dot included, any case); -1 otherwise.
LOutputType OutputTypeFromExtension(const char16_t* extension);

struct LEncoderProfile {
  const char16_t* id;
  const char16_t* displayName;  // listed as "%s (up to %d x %d)"
  int32_t width;
  int32_t height;
  double maxFrameRate;
  int32_t bitrate;      // kbit/s
  int32_t peakBitrate;  // kbit/s
};
// Rows 0..3 of the DivX or Xvid table; null for another index.
const LEncoderProfile* DivxProfile(int32_t index);
const LEncoderProfile* XvidProfile(int32_t index);

struct LDvPreset {
  int32_t width;
  int32_t height;
  const char16_t* name;
  double frameRate;
};
inline constexpr int kDvPresetCount = 2;
// The two DV frame sizes: NTSC then PAL.
const LDvPreset* DvPresets();
