// The encoder parameters of the FFmpeg writer, derived from the export
// settings for the chosen output type: codecs, quality or bit rates, the
// audio rate and channels, picture sizes the type fixes, and the DV, DVD
// and device values.
#pragma once

#include <cstdint>

#include "export/settings/ExportSettings.h"

struct LFFmpegEncoderParams {
  int32_t videoCodec = 0;
  int32_t audioCodec = 0;
  uint8_t qualityMode = 0;  // 1 encode by quality, 0 by bit rate
  int32_t videoBitrate = 0;  // kbit/s
  int32_t maxVideoBitrate = 0;
  int32_t audioBitrate = 0;  // kbit/s
  int32_t sampleRate = 0;   // 0: the source's
  uint8_t channels = 0;     // 0: the source's
  uint8_t channelMode = 0;  // the settings' channel choice when not kept
  uint8_t deviceFlag1 = 0;
  uint8_t deviceFlag2 = 0;
  bool dvPal = false;
  bool dvWideScreen = false;
  char16_t dvdPath[kSettingsTextSize] = {};
  int32_t width = 0;  // 0: the export's size
  int32_t height = 0;
  int32_t quality = 0;
  int32_t audioQuality = -1;  // -1 none
  bool forceQuality = false;  // quality is a raw step, not an encoder value
};

// The name, size, rate and bit rates of a DivX or Xvid preset.
struct LMpeg4Preset {
  const char* name;
  int32_t width, height;
  double frameRate;
  int32_t kbps, maxKbps;
};
// Presets 0 to 3; an index outside is clamped.
const LMpeg4Preset& DivxPreset(int32_t index);
const LMpeg4Preset& XvidPreset(int32_t index);

// False when the settings ask for what the FFmpeg writer does not do (an
// AVI through a system compressor); the writer then stays failed.
bool SetUpFfmpegEncoderParams(const LExportSettings& settings, LFFmpegEncoderParams* params);
