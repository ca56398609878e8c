// LExportSettings: the flat settings record of one output format (the output
// type, picture size and rate, and one group of values per type), copied
// whole into jobs and writers; its defaults and the predicates other steps
// ask of it. Stores: settings/SettingsParamString.cpp (project line),
// settings/SettingsPersistence.cpp (settings section and preset files).
#pragma once

#include <cstdint>

#include "export/settings/OutputType.h"

class LStringA;
class LDatParamFile;
struct LEncoderParams;
struct LDeviceRow;

inline constexpr int kSettingsTextSize = 260;  // 259 characters and the NUL

// The audio quality group.
struct LEncoderQuality {
  bool useQualityScale = true;  // encode at a quality step rather than the bitrate
  int32_t quality = 3;          // step 0..4
  int32_t bitrate = 0;          // kbit/s
  int32_t losslessType = 0;
  uint8_t flag = 0;
  double minFrameRate = 10.0;   // video: the lowest rate of variable-rate output
};

// A video quality group.
struct LVideoEncoderQuality : LEncoderQuality {
  int32_t maxBitrate = 0;        // kbit/s, 0 none
  int32_t keyframeInterval = 0;  // frames, 0 the encoder's choice
  int32_t lastValue = 5;         // carried to the encoders unchanged
};

struct LExportSettings {
  const LDeviceRow* devicePreset = nullptr;  // a row of the portable device table
  int32_t videoCodec = 0;  // FFmpeg-codec types
  LVideoEncoderQuality video;
  int32_t audioCodec = 0;
  LEncoderQuality audio;
  bool audioKeepChannels = false;  // AUDIO_KEEP_CHANNEL
  uint8_t audioChannels = 0;       // AUDIO_CHANNEL_NUM
  LVideoEncoderQuality deviceQuality;  // not persisted

  bool resize = false;
  bool changeFrameRate = true;
  bool forceFixedFrameRate = false;
  uint8_t editFlag = 0;
  bool resizeKeepRatio = true;
  int32_t resizeType = 0;
  int32_t width = 768;
  int32_t height = 576;
  double frameRate = 25.0;
  double fixedFrameRate = 0.0;  // a device preset's forced rate, 0 none; not persisted

  int32_t divxProfile = 0;
  int32_t divxAudioBitrate = 0;

  char16_t xvidEncoderMoniker[kSettingsTextSize] = {};
  char16_t xvidWaveFormatPath[kSettingsTextSize] = {};
  int32_t xvidProfile = 0;
  int32_t xvidAudioBitrate = 0;

  int32_t aviType = 0;        // 0 FFmpeg encoders, 1 a DirectShow compressor
  int32_t aviFfmpegType = 0;  // 0 MPEG-4 Part 2, 1 HuffYUV, 2 H.264
  LVideoEncoderQuality aviH264;
  LVideoEncoderQuality aviMpeg4;  // useQualityScale = !AVI_FFMPEG_CustomBitrate
  int32_t aviAudioBitrate = 0;
  int32_t aviSampleRate = 0;
  uint8_t aviChannels = 0;
  char16_t aviEncoderMoniker[kSettingsTextSize] = {};
  char16_t aviWaveFormatPath[kSettingsTextSize] = {};
  int32_t aviDvType = 0;
  int32_t aviDvSampleRate = 0;
  uint8_t aviDvChannels = 0;

  int32_t wmFormat = 0;  // 1 ".asf"
  int32_t wmVideoCodec = 0;  // 0 WMV2, 1 WMV3, 2 MSS2
  int32_t wmVideoBitrate = 0;  // bit/s
  int64_t wmSoundCodecIndex = 0;
  int64_t wmSoundFormatIndex = 0;
  bool wmLiveSource = false;
  int32_t wmVideoQuality = 0;

  int32_t mpgVideoCodec = 0;
  int32_t mpgAverageBitrate = 0;
  int32_t mpgMaximumBitrate = 0;
  int32_t mpgAudioBitrate = 0;
  int32_t mpgSampleRate = 0;

  int32_t gp3VideoCodec = 0;
  bool gp3CustomBitrate = false;
  LVideoEncoderQuality gp3Mpeg4;
  int32_t gp3AverageBitrate = 0;
  int32_t gp3MaximumBitrate = 0;
  int32_t gp3Width = 0;
  int32_t gp3Height = 0;
  int32_t gp3SoundCodec = 0;
  int32_t gp3AudioBitrate = 0;  // bit/s

  bool mp4PspMuxer = false;
  bool mp4IpodMuxer = false;
  bool sphericalVideo = false;  // not persisted
  uint8_t stereoLayout = 0;     // not persisted
  bool m4vPspMuxer = false;
  bool m4vIpodMuxer = false;
  int32_t gifLoopTimes = 0;  // -1 the GIF default

  int32_t vobVideoCodec = 0;
  int32_t vobAverageBitrate = 0;
  int32_t vobMaximumBitrate = 0;
  int32_t vobAudioBitrate = 0;
  uint8_t vobChannels = 0;
  bool vobPal = false;
  bool vobTwoPass = false;
  bool vobInterlaced = false;
  int32_t vobQuality = 0;
  bool vobWideScreen = false;
  uint8_t vobNumber = 0;
  char16_t vobMask[kSettingsTextSize] = {};
  bool vobMenu = false;
  bool useLibavcodec = false;

  int32_t dpgAverageBitrate = 0;
  int32_t dpgMaximumBitrate = 0;

  bool dvPal = false;
  bool dvWideScreen = false;

  bool m2tsBdav = false;
  LVideoEncoderQuality m2tsH264;
  bool m2tsWideScreen = false;
  int32_t m2tsVideoCodec = 0;
  int32_t m2tsAudioCodec = 0;
  char16_t m2tsPath[kSettingsTextSize] = {};
  int32_t m2tsFrameRate = 0;
  int64_t m2tsPtsOffset = 0;

  int32_t hlsVideoCodec = 0;
  int32_t hlsAudioCodec = 0;
  int32_t hlsSampleRate = 0;

  int32_t amvWidth = 0;
  int32_t amvHeight = 0;
  int32_t amvFrameRate = 0;

  LOutputType outputType = kOutputNone;
  char16_t sectionName[kSettingsTextSize] = {};  // empty: never persisted

  // The construction values; SetDefaults follows when the section is named.
  LExportSettings(LOutputType type, const char16_t* section);
  // The block an export dialog state embeds: no type, no section, no rate
  // change, 30 frames per second; no defaults applied.
  LExportSettings() : LExportSettings(kOutputNone, nullptr) {
    changeFrameRate = false;
    frameRate = 30.0;
  }

  // Resets the current type's values to its defaults; the other types'
  // groups keep theirs.
  void SetDefaults();
  bool RequiresConstantFrameRate() const;
  bool UsesH264Video() const;

  // Tables and encoder parameters.
  const char16_t* GetExtension() const;
  bool GetCodecParams(LEncoderParams* params) const;

  // The project-file line (ends in "\r\n"), replacing out's contents, and
  // its reader; the section name must be set before reading.
  void ToParamString(LStringA* out) const;
  void WriteParams(LStringA* out, LOutputType type) const;
  void ReadParamString(const char* text);

  // The settings section and preset files.
  void SetTypeAndLoad(LOutputType type, const char16_t* section);
  void LoadFromRegistry();
  void SaveToRegistry(LOutputType type) const;
  void LoadFromPreset(LOutputType type, const LDatParamFile& preset);
  void SaveToPreset(LDatParamFile* preset) const;
};

// The default video and audio codec ids of an FFmpeg-codec type.
void DefaultFfmpegCodecs(LOutputType type, int32_t* video, int32_t* audio);
// Copies a text into a settings text field, cut at 259 characters.
void CopySettingsText(char16_t* field, const char16_t* text);
// Whole-record copy (the record owns nothing, so plain assignment).
inline void CopyVideoOutputSettings(LExportSettings* to, const LExportSettings& from) { *to = from; }
