// LEncoderParams: the encoder parameter record that writers take from an
// LExportSettings (codecs, quality groups, the audio values a type fixes),
// and the numeric rules the encoder set-ups share: quality steps, audio
// frame sizes, bitrates by picture size and the DVD bitrate that fills a
// disc.
#pragma once

#include <cstdint>

#include "export/settings/ExportSettings.h"

struct LEncoderParams {
  int32_t videoCodec = 0;  // 0 none
  int32_t audioCodec = 0;
  LVideoEncoderQuality video;
  LEncoderQuality audio;
  int32_t wmvVideoQuality = 0;
  int32_t wmvVideoBitrate = 0;  // bit/s
  uint8_t reserved = 0;
  int32_t audioBitrate = 0;  // kbit/s for AVI and DVD, bit/s for Windows Media
  int32_t sampleRate = 0;    // 0: not set by the type
  uint8_t channels = 0;      // 0: not set by the type
  uint8_t channelCount = 0;  // FFmpeg-codec types: 0 keep the source's
  uint8_t flag1 = 0;         // both set for types 1, 4, 5, 6, 15 and 18
  uint8_t flag2 = 0;

  // Samples per audio frame of the audio codec; 0 when it has no fixed size.
  int32_t GetAudioFrameSamples() const;
};

// The encoder's quality value of a step 0..4 (above 4 reads as 3); -1 when
// the codec has no quality mode.
int32_t QualityStepToEncoderValue(int32_t codec, int32_t step);

// The codec kind (1 H.264, 9 MJPEG, ...) of the settings' video codec; 0
// when there is none.
int32_t GetVideoCodecKind(const LExportSettings& settings);

struct LMediaGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const LMediaGuid&) const = default;
};
// The media subtype of "WindowsMedia_VideoCodec" (WMV2, WMV3, MSS2); the
// null GUID for any other value.
LMediaGuid GetWmvVideoSubtype(const LExportSettings& settings);

// Bitrate and maximum (kbit/s) for H.263, RealVideo 2.0, FLV1 and VP8 from
// the picture size, step and rate; other codecs leave both untouched. Steps
// outside 0..4 read as 3.
void EstimateVideoBitrate(int32_t codec, int32_t width, int32_t height, int32_t step, double frameRate,
                          int32_t* bitrate, int32_t* maxBitrate);

// The video bitrate that fills a disc of capacityBytes with durationMs of
// video and audio; raises videoKbps to it (and holds it at 9000).
int32_t FitDvdVideoBitrate(int64_t durationMs, int32_t audioKbps, int32_t* videoKbps, int64_t capacityBytes);
