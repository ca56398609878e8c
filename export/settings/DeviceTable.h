// The portable device table (49 players and consoles with their H.264
// profile and level, frame-rate limits, largest picture and bitrate) and
// the operations that fit an output format and its settings to a device or
// to a DivX or Xvid profile.
#pragma once

#include <cstdint>

#include "export/settings/ExportSettings.h"

struct LVideoFormat;

struct LDeviceRow {
  const char16_t* id;  // also the name of its preset file
  const char16_t* displayName;
  int32_t profile;  // H.264 profile_idc
  int32_t level;    // level_idc (level x 10)
  double maxFrameRate;    // 0 none
  double fixedFrameRate;  // 0 none; the device plays only this rate
  int32_t width;
  int32_t height;
  int32_t maxBitrate;  // kbit/s, 0 none
};

inline constexpr int kDeviceRowCount = 49;
const LDeviceRow* DeviceRows();

// Exact lookups; the result (259 characters at most) into out (260); false,
// out unchanged, when no row matches.
bool DeviceDisplayNameFromId(char16_t* out, const char16_t* id);
bool DeviceIdFromDisplayName(char16_t* out, const char16_t* name);

// Fits the format's size within the box keeping its shape (an odd side made
// even); true when it changed.
bool FitSizeWithin(LVideoFormat* format, int32_t maxWidth, int32_t maxHeight);
// Fits the format and the settings to the settings' device row (none: nothing).
void ApplyDevicePreset(LVideoFormat* format, LExportSettings* settings);
// The same for the DivX (19) and Xvid (20) profiles; other types and
// profile indices outside 0..3 change nothing.
void ApplyEncoderProfile(LVideoFormat* format, LExportSettings* settings);
// The device quality step's share of the row's maximum bitrate (0, 1, 2:
// 40, 60, 80 %; otherwise all); 0 without a row.
int32_t GetDeviceBitrate(const LExportSettings& settings);
