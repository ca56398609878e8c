// The encoder parameters of the FFmpeg writer, derived from the export
// settings for the chosen output type: codecs, quality or bit rates, the
// audio rate and channels, picture sizes the type fixes, and the DV, DVD
// and device values.
#pragma once

#include <cstdint>

#include "base/math/Rational.h"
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

// The codec time base for a frame rate: 1/fps as a fraction (denominators
// up to 1001000, MPEG-4 up to 65535), snapped for MPEG-1 and MPEG-2 video to
// the nearest rate those standards allow (an exact match first, ties keeping
// the lower rate).
LRational ChooseFfmpegTimeBase(int32_t codecId, double fps);

// The audio stream the FFmpeg writer opens for a source: rate, channels and
// bit rate (bit/s) after the rules of the codec and container (Flash rates
// for MP3, AAC rates, AMR-NB at 8000 Hz mono, the MP3 rate floors in "swf").
struct LFfmpegAudioChoice {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int64_t bitrate = 0;
};
LFfmpegAudioChoice ChooseFfmpegAudio(const LFFmpegEncoderParams& params, LOutputType type, const char* container,
                                     int32_t sourceRate, int32_t sourceChannels);

// The group of pictures of a codec: DVD 15 (PAL) or 18 (NTSC), MPEG-1/2 and
// H.263 12, MPEG-4 300, RealVideo 1.
int32_t FfmpegGopSize(int32_t codecId, bool dvdTarget, bool pal);

// The buffer window (ms) of a Windows Media video stream: 3000 below
// 1000000 bit/s, else 1000.
int32_t WindowsMediaBufferWindowMs(int64_t bitsPerSecond);
