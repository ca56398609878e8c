/*
 * Fills an export settings record with the defaults of its output type and answers questions about
 * it. The constructor stores the type and section name before calling SetDefaults, which relies on
 * both: the type picks the group to reset, and the section name is used for wave format paths and
 * stored settings. Shared picture values are reset first, then the codec group of the FFmpeg
 * types, then the type's own group. The two predicates read only the fields that belong to the
 * current type.
 */
#include "export/settings/ExportSettings.h"

#include <string_view>

#include "base/system/SettingsAccess.h"
#include "export/settings/WaveFormatFile.h"
#include "export/settings/WindowsMediaRuntime.h"

namespace {

constexpr char16_t kFfdshowMoniker[] =
    u"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\ffdshow video encoder";

// Takes the base quality type, so a video group's maxBitrate and keyframeInterval keep their
// values.
void SetQuality(LEncoderQuality* q, bool useScale, int32_t quality, int32_t bitrate) {
  q->useQualityScale = useScale;
  q->quality = quality;
  q->bitrate = bitrate;
  q->losslessType = 0;
}

}  // namespace

void DefaultFfmpegCodecs(LOutputType type, int32_t* video, int32_t* audio) {
  switch (type) {
    case kOutputSwf: *video = kCodecFlv1; *audio = kCodecMp3; break;
    case kOutputRealMedia: *video = kCodecRealVideo2; *audio = kCodecAc3; break;
    case kOutputOgg: *video = kCodecTheora; *audio = kCodecVorbis; break;
    case kOutputWebm: *video = kCodecVp8; *audio = kCodecVorbis; break;
    default: *video = kCodecH264; *audio = kCodecAac; break;
  }
}

// The field must hold kSettingsTextSize characters: a longer text stops at n = 259, which leaves
// the last slot for the terminator. A null text gives an empty field.
void CopySettingsText(char16_t* field, const char16_t* text) {
  int n = 0;
  if (text)
    for (; text[n] && n < kSettingsTextSize - 1; ++n) field[n] = text[n];
  field[n] = 0;
}

LExportSettings::LExportSettings(LOutputType type, const char16_t* section) {
  // Without a section name SetDefaults does not run, so this is the audio bitrate such a record
  // keeps.
  audio.bitrate = 192;
  outputType = type;
  CopySettingsText(sectionName, section);
  if (sectionName[0]) SetDefaults();
}

void LExportSettings::SetDefaults() {
  const LOutputType type = outputType;
  resize = changeFrameRate = forceFixedFrameRate = false;
  resizeType = 0;
  width = 768;
  height = 576;
  resizeKeepRatio = true;
  frameRate = 30.0;

  // Only these types use the shared video and audio groups. For other types the groups keep their
  // earlier values, so they can hold leftovers from a previous type.
  if (IsFfmpegCodecType(type)) {
    video.useQualityScale = true;
    video.quality = 3;
    video.bitrate = 1024;
    video.maxBitrate = 5000;
    audio.useQualityScale = true;
    audio.quality = 3;
    audio.bitrate = 192;
    audioKeepChannels = true;
    audioChannels = 2;
    DefaultFfmpegCodecs(type, &videoCodec, &audioCodec);
  }

  switch (type) {
    case kOutputAvi:
      // The defaults select the FFmpeg route with H.264. The compressor and DV fields are reset
      // too, so switching aviType later starts from known values.
      aviType = 0;
      aviFfmpegType = 2;
      SetQuality(&aviMpeg4, true, 3, 8192);
      SetQuality(&aviH264, true, 3, 8192);
      aviAudioBitrate = 192;
      aviSampleRate = 44100;
      aviChannels = 2;
      aviEncoderMoniker[0] = 0;
      DefaultWaveFormatPath(sectionName, u"_AVI", aviWaveFormatPath);
      aviDvType = 0;
      aviDvSampleRate = 48000;
      aviDvChannels = 2;
      break;
    case kOutputWindowsMedia:
      wmFormat = 0;
      wmVideoCodec = DefaultWmvVideoCodec();
      // In bit/s, unlike the kbit/s of most groups: 8192000 here is the same rate as 8192 in
      // aviH264.
      wmVideoBitrate = 8192000;
      GetDefaultWmaFormat(&wmSoundCodecIndex, &wmSoundFormatIndex);
      wmVideoQuality = 90;
      wmLiveSource = false;
      break;
    case kOutputMpeg:
      mpgVideoCodec = kCodecMpeg2;
      mpgAverageBitrate = 4000;
      mpgMaximumBitrate = 9000;
      mpgAudioBitrate = 128;
      mpgSampleRate = 48000;
      break;
    case kOutput3gp:
      gp3VideoCodec = kCodecH263;
      gp3CustomBitrate = false;
      gp3Mpeg4.useQualityScale = true;
      gp3Mpeg4.quality = 3;
      gp3Mpeg4.bitrate = 1024;
      gp3AverageBitrate = 128;
      gp3MaximumBitrate = 256;
      gp3Width = 704;
      gp3Height = 576;
      gp3SoundCodec = kCodecAmrNb;
      // Also in bit/s: 10200 is the 10.2 kbit/s mode of AMR-NB, which has a fixed set of rates.
      gp3AudioBitrate = 10200;
      break;
    case kOutputMp4:
      mp4PspMuxer = mp4IpodMuxer = false;
      sphericalVideo = false;
      stereoLayout = 0;
      break;
    case kOutputM4v:
      m4vPspMuxer = m4vIpodMuxer = false;
      break;
    case kOutputDvd:
      vobVideoCodec = kCodecMpeg2;
      vobAverageBitrate = 4000;
      vobMaximumBitrate = 9000;
      vobAudioBitrate = 96;
      vobChannels = 2;
      vobPal = vobTwoPass = vobInterlaced = false;
      vobQuality = 0;
      vobWideScreen = false;
      vobNumber = 1;
      vobMask[0] = 0;
      vobMenu = false;
      useLibavcodec = false;
      break;
    case kOutputDpg:
      dpgAverageBitrate = 256;
      dpgMaximumBitrate = 512;
      break;
    case kOutputGif:
      // The loop count is a user choice that outlives a reset.
      gifLoopTimes = ReadSettingInt(sectionName, u"GIF_LoopTimes", -1);
      break;
    case kOutputDv:
      dvPal = dvWideScreen = false;
      break;
    case kOutputBluRay:
      m2tsBdav = true;
      SetQuality(&m2tsH264, true, 3, 20000);
      m2tsWideScreen = true;
      m2tsVideoCodec = kCodecH264;
      m2tsAudioCodec = kCodecBluRayLpcm;
      m2tsPath[0] = 0;
      m2tsFrameRate = 5;
      m2tsPtsOffset = 0;
      break;
    case kOutputHls:
      hlsVideoCodec = kCodecH264;
      hlsAudioCodec = kCodecAac;
      hlsSampleRate = 22050;
      break;
    case kOutputDivx:
      divxProfile = 1;
      divxAudioBitrate = 192;
      break;
    case kOutputXvid:
      xvidProfile = 1;
      xvidAudioBitrate = 192;
      // Resetting Xvid also changes stored settings, so merely constructing an Xvid record with a
      // named section writes to that section. The stored moniker is cleared together with the
      // field to keep the two in step.
      WriteSettingString(sectionName, u"XVID_DirectShow_EncoderMoniker", u"");
      xvidEncoderMoniker[0] = 0;
      // The path is stored and the format file written only when a default path could be formed.
      if (DefaultWaveFormatPath(sectionName, u"_XVID", xvidWaveFormatPath)) {
        WriteSettingString(sectionName, u"XVID_DirectShow_WaveFileFormatPath", xvidWaveFormatPath);
        WriteDefaultWaveFormatFile(xvidWaveFormatPath);
      }
      break;
    case kOutputAmv:
      amvWidth = 128;
      amvHeight = 128;
      amvFrameRate = 16;
      break;
    default:
      break;
  }
}

bool LExportSettings::RequiresConstantFrameRate() const {
  switch (outputType) {
    case kOutputMpeg:
    case kOutputSwf:
    case kOutputRealMedia:
    case kOutputDv:
      return true;
    case kOutputMp4:
      // An ordinary MP4 may vary its rate; only the PSP muxer demands a constant one.
      return mp4PspMuxer;
    case kOutputAvi:
      // The whole moniker must match exactly, including letter case; other DirectShow compressors
      // are not held to a constant rate.
      return aviType == 1 && std::u16string_view(aviEncoderMoniker) == kFfdshowMoniker;
    default:
      return false;
  }
}

bool LExportSettings::UsesH264Video() const {
  switch (outputType) {
    case kOutputAvi:
      // An AVI made through a DirectShow compressor counts as not H.264 here, whichever compressor
      // the moniker names.
      return aviType == 0 && aviFfmpegType == 2;
    case kOutputBluRay:
      return m2tsVideoCodec == kCodecH264;
    case kOutputMp4:
    case kOutputMov:
    case kOutputFlv:
    case kOutputMkv:
    case kOutputM4v:
      return videoCodec == kCodecH264;
    default:
      return false;
  }
}
