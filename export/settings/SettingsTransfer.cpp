/*
 * Moves an export settings record to or from a text store, with one list of keys serving both
 * directions. TransferExportSettings runs the size and rate keys, then the codec keys chosen by
 * the record's outputType, then the group chosen by groupType. The group functions hand keys and
 * fields to the LSettingsTransfer methods, which either write the field as text or parse, default
 * and limit the stored text. Where the line, the section and a preset differ, the code branches on
 * the store's kind. When reading, outputType must be set before the transfer starts.
 */
#include "export/settings/SettingsValueStore.h"

#include <cmath>

#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "base/system/SettingsAccess.h"
#include "export/settings/CompressorSearch.h"
#include "export/settings/WaveFormatFile.h"
#include "export/settings/WindowsMediaRuntime.h"

namespace {

constexpr double kMaxStoredFrameRate = 1000.0;
constexpr int32_t kMinPictureSide = 16;
constexpr int32_t kMaxPictureSide = 16384;
constexpr uint8_t kMaxChannels = 8;
constexpr int32_t kMinSampleRate = 8000;
constexpr int32_t kMaxSampleRate = 192000;
constexpr char16_t kConversionsSection[] = u"Conversions";

// text must have room for 260 characters, the capacity given to the fixed string.
void FormatInt64(char16_t* text, int64_t value) {
  LFixedStringW target(text, 260);
  FormatString(&target, u"%I64d", FormatArgs(value).data());
  target.Terminate();
}

// Works in 64 bits so that a value is limited before it is narrowed: 5000000000 held to the
// int32_t range gives 2147483647, where a plain cast would wrap to 705032704.
int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The codec group's key suffix of each FFmpeg-codec type.
const char16_t* TypeWord(LOutputType type) {
  switch (type) {
    case kOutputMp4: return u"MP4";
    case kOutputMov: return u"MOV";
    case kOutputFlv: return u"FLV";
    case kOutputSwf: return u"SWF";
    case kOutputRealMedia: return u"RM";
    case kOutputMkv: return u"MKV";
    case kOutputOgg: return u"OGG";
    case kOutputWebm: return u"WEBM";
    case kOutputM4v: return u"M4V";
    // CodecGroup formats this word into its keys, so a type that IsFfmpegCodecType accepts needs a
    // case here.
    default: return nullptr;
  }
}

// The quality, bitrate and channel keys are shared by all types of this group, while the codec
// keys end in the type's word. One section can therefore remember a different codec for each type,
// as in VIDEO_CODEC_MKV and VIDEO_CODEC_WEBM.
void CodecGroup(LExportSettings* s, LSettingsTransfer* t) {
  const LSettingsStoreKind kind = t->store->kind;
  t->Bool(u"VIDEO_USE_QUALITY_SCALE", &s->video.useQualityScale, true);
  t->Step(u"VIDEO_QUALITY_SCALE", &s->video.quality, 3);
  t->Int(u"VIDEO_BITRATE", &s->video.bitrate, 1024);
  // The section gets 16 decimals and the other stores 6, so a rate such as 12.3456789 is rounded
  // in a line or preset but not in the section.
  t->Rate(u"VIDEO_VFRMIN", &s->video.minFrameRate, 10.0, kind == LSettingsStoreKind::kSection ? 16 : 6);
  // The lower limit turns a negative stored interval into 0.
  t->Int(u"VIDEO_KEYFRAME_INTERVAL", &s->video.keyframeInterval, 0, 0);
  t->Int(u"VIDEO_MAX_BITRATE", &s->video.maxBitrate, 5000);
  t->Bool(u"AUDIO_USE_QUALITY_SCALE", &s->audio.useQualityScale, true);
  t->Step(u"AUDIO_QUALITY_SCALE", &s->audio.quality, 3);
  t->Int(u"AUDIO_BITRATE", &s->audio.bitrate, 192);
  t->Bool(u"AUDIO_KEEP_CHANNEL", &s->audioKeepChannels, true);
  t->Byte(u"AUDIO_CHANNEL_NUM", &s->audioChannels, 2, 1, kMaxChannels);
  int32_t videoDefault = 0, audioDefault = 0;
  DefaultFfmpegCodecs(s->outputType, &videoDefault, &audioDefault);
  char16_t key[64];
  LFixedStringW k(key, 64);
  FormatString(&k, u"VIDEO_CODEC_%s", FormatArgs(TypeWord(s->outputType)).data());
  k.Terminate();
  t->Int(key, &s->videoCodec, videoDefault);
  // The video key has been used by now, so the length goes back to zero and the audio key is built
  // in the same buffer.
  k.length = 0;
  FormatString(&k, u"AUDIO_CODEC_%s", FormatArgs(TypeWord(s->outputType)).data());
  k.Terminate();
  t->Int(key, &s->audioCodec, audioDefault);
  // Only the section carries this key; reading a line or a preset leaves the field as it was.
  if (kind == LSettingsStoreKind::kSection && s->outputType == kOutputMp4)
    t->Int(u"VIDEO_LOSSLESS_TYPE_MP4", &s->video.losslessType, 0);
}

// A moniker text: the line and a preset take what they hold; the section
// fills a missing value once (empty, or the compressor found for search)
// and stores it.
void Moniker(LSettingsTransfer* t, const char16_t* key, char16_t* field, const char16_t* search) {
  // Presence decides, not content: an empty moniker that is already stored is taken as it is and
  // starts no new search.
  if (t->writing || t->store->kind == LSettingsStoreKind::kPreset || t->Has(key)) {
    t->Text(key, field);
    return;
  }
  // Emptied first because AVI passes no search word and must end up with an empty moniker, not the
  // previous one.
  field[0] = 0;
  if (search) FindVideoCompressorMoniker(search, field);
  // Storing the result, even an empty one, makes Has succeed on the next load, so the search is
  // not repeated.
  if (t->store->kind == LSettingsStoreKind::kSection) t->PutText(key, field);
}

// A wave-format path: a missing one becomes the section's default path
// (stored in the section; the Xvid default file is written too).
void WavePath(LSettingsTransfer* t, const LExportSettings& s, const char16_t* key, char16_t* field,
              const char16_t* suffix, bool writeFile) {
  const LSettingsStoreKind kind = t->store->kind;
  // A preset gets no default path: a key it lacks leaves the field empty.
  if (t->writing || kind == LSettingsStoreKind::kPreset) {
    t->Text(key, field);
    return;
  }
  if (t->Has(key)) {
    t->Text(key, field);
    // A stored but empty path gets the default in the record only; the section keeps its empty
    // text.
    if (!field[0] && kind == LSettingsStoreKind::kSection) DefaultWaveFormatPath(s.sectionName, suffix, field);
    return;
  }
  // A project line without the key also gets the default path, built from the record's own section
  // name.
  DefaultWaveFormatPath(s.sectionName, suffix, field);
  if (kind == LSettingsStoreKind::kSection) t->PutText(key, field);
  // The field is empty when no default path could be made, and then there is no file to write.
  if (writeFile && field[0]) WriteDefaultWaveFormatFile(field);
}

void AviGroup(LExportSettings* s, LSettingsTransfer* t) {
  t->Int(u"AVI_Type", &s->aviType, 0);
  t->Int(u"AVI_FFMPEG_Type", &s->aviFfmpegType, 2);
  // The store holds "custom bitrate" while the record holds the opposite, so the flag is flipped
  // before and after the call. When writing, useQualityScale true stores "0" and flips back to
  // true; when reading, a missing key gives custom false and so quality scale true.
  bool custom = !s->aviMpeg4.useQualityScale;
  t->Bool(u"AVI_FFMPEG_CustomBitrate", &custom, false);
  s->aviMpeg4.useQualityScale = !custom;
  t->Step(u"AVI_FFMPEG_Quality", &s->aviMpeg4.quality, 3);
  t->Int(u"AVI_FFMPEG_AverageBitrate", &s->aviMpeg4.bitrate, 8192);
  t->Int(u"AVI_FFMPEG_LosslessType", &s->aviMpeg4.losslessType, 0);
  t->Int(u"AVI_FFMPEG_AudioBitrate", &s->aviAudioBitrate, 192);
  t->Int(u"AVI_FFMPEG_Samplerate", &s->aviSampleRate, 44100, kMinSampleRate, kMaxSampleRate);
  t->Byte(u"AVI_FFMPEG_Channels", &s->aviChannels, 2, 1, kMaxChannels);
  t->Bool(u"AVI_FFMPEG_USE_QUALITYSCALE_H264", &s->aviH264.useQualityScale, true);
  t->Step(u"AVI_FFMPEG_QualityH264", &s->aviH264.quality, 3);
  t->Int(u"AVI_FFMPEG_BITRATE_H264", &s->aviH264.bitrate, 8192);
  t->Int(u"AVI_FFMPEG_LosslessType_H264", &s->aviH264.losslessType, 0);
  Moniker(t, u"AVI_DirectShow_EncoderMoniker", s->aviEncoderMoniker, nullptr);
  WavePath(t, *s, u"AVI_DirectShow_WaveFileFormatPath", s->aviWaveFormatPath, u"_AVI", false);
  t->Int(u"AVI_DV_Type", &s->aviDvType, 0);
  t->Int(u"AVI_DV_Samplerate", &s->aviDvSampleRate, 48000, kMinSampleRate, kMaxSampleRate);
  t->Byte(u"AVI_DV_Channels", &s->aviDvChannels, 2, 1, kMaxChannels);
}

void WindowsMediaGroup(LExportSettings* s, LSettingsTransfer* t) {
  const LSettingsStoreKind kind = t->store->kind;
  t->Int(u"WindowsMedia_Format", &s->wmFormat, 0);
  // The default depends on the registered runtime: 1 when it reports version 9, otherwise 0.
  int32_t codecDefault = DefaultWmvVideoCodec();
  t->Int(u"WindowsMedia_VideoCodec", &s->wmVideoCodec, codecDefault);
  // Screen video (2) is not offered for new exports: the line and the
  // section turn it back into the default; a preset keeps it.
  if (!t->writing && kind != LSettingsStoreKind::kPreset && s->wmVideoCodec == 2) s->wmVideoCodec = codecDefault;
  t->Int(u"WindowsMedia_VideoBitrate", &s->wmVideoBitrate, 8192000);
  const char16_t* codecKey = u"WindowsMedia_SoundCodecIndex";
  const char16_t* formatKey = u"WindowsMedia_SoundFormatIndex";
  if (t->writing) {
    t->Int64(codecKey, &s->wmSoundCodecIndex, 0);
    t->Int64(formatKey, &s->wmSoundFormatIndex, 0);
  } else if (kind == LSettingsStoreKind::kPreset) {
    char16_t text[260];
    // A preset without a usable index leaves the record's index alone instead of resetting it to
    // 0, unlike the Int64 call used for the other stores.
    if (t->store->Get(codecKey, text) && text[0]) s->wmSoundCodecIndex = StrToInt64W(text);
    if (t->store->Get(formatKey, text) && text[0]) s->wmSoundFormatIndex = StrToInt64W(text);
  } else if (t->Has(codecKey) || t->Has(formatKey)) {
    // One key is enough to count as stored; the absent one then reads as 0.
    t->Int64(codecKey, &s->wmSoundCodecIndex, 0);
    t->Int64(formatKey, &s->wmSoundFormatIndex, 0);
  } else {
    // With neither key stored the runtime is asked for its default pair. Without a registered
    // runtime the indices stay as they are, and the section below stores those values.
    GetDefaultWmaFormat(&s->wmSoundCodecIndex, &s->wmSoundFormatIndex);
    if (kind == LSettingsStoreKind::kSection) {
      // The direction of a transfer is fixed when it is made, so writing during a load takes a
      // second transfer on the same store.
      LSettingsTransfer back(t->store, true);
      back.Int64(codecKey, &s->wmSoundCodecIndex, 0);
      back.Int64(formatKey, &s->wmSoundFormatIndex, 0);
    }
  }
  // Held to 0..100 when read, so a stored 150 becomes 100.
  t->Int(u"WindowsMedia_VideoQuality", &s->wmVideoQuality, 90, 0, 100);
  t->Bool(u"WindowsMedia_LiveSource", &s->wmLiveSource, false);
}

void Gp3Group(LExportSettings* s, LSettingsTransfer* t) {
  t->Int(u"3GP_VideoCodec", &s->gp3VideoCodec, kCodecH263);
  t->Bool(u"3GP_CustomBitrate", &s->gp3CustomBitrate, false);
  t->Bool(u"3GP_USE_QUALITY_MPEG4", &s->gp3Mpeg4.useQualityScale, true);
  t->Step(u"3GP_MPEG4Quality", &s->gp3Mpeg4.quality, 3);
  t->Int(u"3GP_BITRATE_MPEG4", &s->gp3Mpeg4.bitrate, 1024);
  t->Int(u"3GP_AverageBitrate", &s->gp3AverageBitrate, 128);
  t->Int(u"3GP_MaximumBitrate", &s->gp3MaximumBitrate, 256);
  // A missing width reads as 704, while a stored 8 is raised to 16.
  t->Int(u"3GP_Width", &s->gp3Width, 704, kMinPictureSide, kMaxPictureSide);
  t->Int(u"3GP_Height", &s->gp3Height, 576, kMinPictureSide, kMaxPictureSide);
  t->Int(u"3GP_SoundCodec", &s->gp3SoundCodec, kCodecAmrNb);
  t->Int(u"3GP_AudioBitrate", &s->gp3AudioBitrate, 10200);
}

void DvdGroup(LExportSettings* s, LSettingsTransfer* t) {
  t->Int(u"VOB_VideoCodec", &s->vobVideoCodec, kCodecMpeg2);
  t->Int(u"VOB_AverageBitrate", &s->vobAverageBitrate, 4000);
  t->Int(u"VOB_MaximumBitrate", &s->vobMaximumBitrate, 9000);
  t->Int(u"VOB_AudioBitrate", &s->vobAudioBitrate, 96);
  t->Byte(u"VOB_Channels", &s->vobChannels, 2, 1, kMaxChannels);
  t->Bool(u"VOB_PAL", &s->vobPal, false);
  t->Bool(u"VOB_TwoPass", &s->vobTwoPass, false);
  t->Int(u"VOB_Quality", &s->vobQuality, 0);
  t->Bool(u"VOB_WideScreen", &s->vobWideScreen, false);
  // No limits are given, so the range of a byte applies: a stored 300 reads as 255.
  t->Byte(u"VOB_VOBNumber", &s->vobNumber, 1);
  t->Bool(u"VOB_Interlaced", &s->vobInterlaced, false);
  t->Bool(u"VOB_Menu", &s->vobMenu, false);
  t->Text(u"VOB_VOBMask", s->vobMask);
  if (t->store->kind == LSettingsStoreKind::kSection) {
    // Shared by every record: it lives in the conversions section.
    if (t->writing) WriteSettingBool(kConversionsSection, u"UseLibavcodec", s->useLibavcodec);
    else s->useLibavcodec = ReadSettingBool(kConversionsSection, u"UseLibavcodec", false);
  } else {
    // In a line or preset the switch travels with the record under the same key name.
    t->Bool(u"UseLibavcodec", &s->useLibavcodec, false);
  }
}

// A byte flag stored as the integer 0 or 1.
void IntFlag(LSettingsTransfer* t, const char16_t* key, bool* field) {
  // Goes through an integer so that nonzero numbers read as true in every store. A "2" in the
  // project line is true here, where Bool would read it as false.
  int32_t v = *field ? 1 : 0;
  t->Int(key, &v, 0);
  *field = v != 0;
}

void BluRayGroup(LExportSettings* s, LSettingsTransfer* t) {
  t->Bool(u"M2TS_BDAV", &s->m2tsBdav, true);
  t->Bool(u"M2TS_USE_QUALITY", &s->m2tsH264.useQualityScale, true);
  t->Step(u"M2TS_CRF", &s->m2tsH264.quality, 3);
  t->Int(u"M2TS_BITRATE", &s->m2tsH264.bitrate, 20000);
  t->Bool(u"M2TS_WideScreen", &s->m2tsWideScreen, true);
  t->Int(u"M2TS_VideoCodec", &s->m2tsVideoCodec, kCodecH264);
  t->Int(u"M2TS_AudioCodec", &s->m2tsAudioCodec, kCodecBluRayLpcm);
  t->Text(u"M2TS_Path", s->m2tsPath);
  t->Int(u"M2TS_FrameRate", &s->m2tsFrameRate, 5);
  if (t->store->kind == LSettingsStoreKind::kPreset) {
    // Only a preset keeps the full 64-bit offset.
    t->Int64(u"M2TS_PTSOffset", &s->m2tsPtsOffset, 0);
  } else {
    // The line and the section keep the low 32 bits, read back with sign.
    int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s->m2tsPtsOffset)));
    // An offset of 3000000000 is written as -1294967296 and comes back as that negative number. A
    // text outside the 32-bit range is limited by Int, not wrapped.
    t->Int(u"M2TS_PTSOffset", &low, 0);
    // Copied back only when reading, so that saving does not cut the 64-bit offset in the record.
    if (!t->writing) s->m2tsPtsOffset = low;
  }
  t->Int(u"M2TS_LosslessType", &s->m2tsH264.losslessType, 0);
}

// Types without keys of their own reach the default and move nothing here. MP4 and M4V hold only
// their muxer switches in this group, since CodecGroup deals with their codecs and bitrates.
void TypeGroup(LExportSettings* s, LSettingsTransfer* t, LOutputType type) {
  switch (type) {
    case kOutputAvi: AviGroup(s, t); break;
    case kOutputWindowsMedia: WindowsMediaGroup(s, t); break;
    case kOutputMpeg:
      t->Int(u"MPG_VideoCodec", &s->mpgVideoCodec, kCodecMpeg2);
      t->Int(u"MPG_AverageBitrate", &s->mpgAverageBitrate, 4000);
      t->Int(u"MPG_MaximumBitrate", &s->mpgMaximumBitrate, 9000);
      t->Int(u"MPG_AudioBitrate", &s->mpgAudioBitrate, 128);
      t->Int(u"MPG_Samplerate", &s->mpgSampleRate, 48000, kMinSampleRate, kMaxSampleRate);
      break;
    case kOutput3gp: Gp3Group(s, t); break;
    case kOutputMp4:
      t->Bool(u"MP4_PSPMuxer", &s->mp4PspMuxer, false);
      t->Bool(u"MP4_iPodMuxer", &s->mp4IpodMuxer, false);
      break;
    case kOutputDvd: DvdGroup(s, t); break;
    case kOutputDpg:
      t->Int(u"DPG_AverageBitrate", &s->dpgAverageBitrate, 256);
      t->Int(u"DPG_MaximumBitrate", &s->dpgMaximumBitrate, 512);
      break;
    case kOutputGif: t->Int(u"GIF_LoopTimes", &s->gifLoopTimes, -1); break;
    case kOutputDv:
      IntFlag(t, u"DV_PAL", &s->dvPal);
      IntFlag(t, u"DV_WideScreen", &s->dvWideScreen);
      break;
    case kOutputBluRay: BluRayGroup(s, t); break;
    case kOutputHls:
      t->Int(u"HLS_VideoCodec", &s->hlsVideoCodec, kCodecH264);
      t->Int(u"HLS_AudioCodec", &s->hlsAudioCodec, kCodecAac);
      t->Int(u"HLS_Samplerate", &s->hlsSampleRate, 22050, kMinSampleRate, kMaxSampleRate);
      break;
    case kOutputM4v:
      t->Bool(u"M4V_PSPMuxer", &s->m4vPspMuxer, false);
      t->Bool(u"M4V_iPodMuxer", &s->m4vIpodMuxer, false);
      break;
    case kOutputDivx:
      t->Int(u"DIVX_Profile", &s->divxProfile, 1, 0, 3);
      t->Int(u"DIVX_AudioBitrate", &s->divxAudioBitrate, 192);
      break;
    case kOutputXvid:
      // Unlike AVI, this type passes a search word, so a missing moniker is looked up among the
      // installed compressors.
      Moniker(t, u"XVID_DirectShow_EncoderMoniker", s->xvidEncoderMoniker, u"xvid");
      WavePath(t, *s, u"XVID_DirectShow_WaveFileFormatPath", s->xvidWaveFormatPath, u"_XVID", true);
      t->Int(u"XVID_Profile", &s->xvidProfile, 1, 0, 3);
      t->Int(u"XVID_AudioBitrate", &s->xvidAudioBitrate, 192);
      break;
    case kOutputAmv:
      t->Int(u"AMV_WIDTH", &s->amvWidth, 128, kMinPictureSide, kMaxPictureSide);
      t->Int(u"AMV_HEIGHT", &s->amvHeight, 128, kMinPictureSide, kMaxPictureSide);
      t->Int(u"AMV_FRAMERATE", &s->amvFrameRate, 16, 1, 1000);
      break;
    default:
      break;
  }
}

}  // namespace

// The text is fetched and dropped; only the result of Get counts, so a key with an empty value can
// still be present.
bool LSettingsTransfer::Has(const char16_t* key) const {
  char16_t text[260];
  return store->Get(key, text);
}

// Limits apply to reading alone; a field is written as it stands. The default passes through the
// limits too, so it has to lie within them to be returned unchanged.
void LSettingsTransfer::Int(const char16_t* key, int32_t* field, int32_t def, int32_t lo, int32_t hi) {
  int64_t v = *field;
  Int64(key, &v, def);
  if (!writing) *field = static_cast<int32_t>(Clamp(v, lo, hi));
}

// Int leaves v alone when writing, so the cast back then restores the same byte.
void LSettingsTransfer::Byte(const char16_t* key, uint8_t* field, uint8_t def, uint8_t lo, uint8_t hi) {
  int32_t v = *field;
  Int(key, &v, def, lo, hi);
  *field = static_cast<uint8_t>(v);
}

// The base of the integer methods: no limits here, and a key with empty text counts as missing.
void LSettingsTransfer::Int64(const char16_t* key, int64_t* field, int64_t def) {
  char16_t text[260];
  if (writing) {
    FormatInt64(text, *field);
    store->Put(key, text);
    return;
  }
  *field = store->Get(key, text) && text[0] ? StrToInt64W(text) : def;
}

void LSettingsTransfer::Step(const char16_t* key, int32_t* field, int32_t def) {
  Int(key, field, def);
  // The replacement is a fixed 3, not def, which is used only for a missing or empty value. A
  // stored 7 reads as 3.
  if (!writing && (*field < 0 || *field > 4)) *field = 3;
}

void LSettingsTransfer::Bool(const char16_t* key, bool* field, bool def) {
  char16_t text[260];
  if (writing) {
    store->Put(key, *field ? u"1" : u"0");
    return;
  }
  if (!store->Get(key, text) || !text[0]) {
    *field = def;
    return;
  }
  // The same text can differ by store: "2" is false in the line but true in the section and a
  // preset, and "01" is false in the line and section but true in a preset.
  switch (store->kind) {
    case LSettingsStoreKind::kLine: *field = text[0] == u'1'; break;
    case LSettingsStoreKind::kSection: *field = text[0] != u'0'; break;
    case LSettingsStoreKind::kPreset: *field = StrToInt64W(text) != 0; break;
  }
}

void LSettingsTransfer::Rate(const char16_t* key, double* field, double def, int decimals) {
  char16_t text[260];
  if (writing) {
    // DoubleToTextW takes over for a value that DoubleToFixedW reports it cannot write.
    if (!DoubleToFixedW(text, *field, decimals)) DoubleToTextW(text, *field, decimals);
    store->Put(key, text);
    return;
  }
  double v = 0;
  // Written as !(v > 0) so that NaN, which fails every comparison, also takes the default. A
  // larger rate is capped below, not refused: 2400 becomes 1000.
  if (!store->Get(key, text) || !text[0] || !ParseDoubleW(text, &v) || !(v > 0)) v = def;
  *field = v > kMaxStoredFrameRate ? kMaxStoredFrameRate : v;
}

bool LSettingsTransfer::Text(const char16_t* key, char16_t* field) {
  if (writing) {
    store->Put(key, field);
    return true;
  }
  char16_t text[260];
  bool present = store->Get(key, text);
  // A store may leave the buffer unset when the key is missing, so an empty text is copied in that
  // case.
  CopySettingsText(field, present ? text : u"");
  return present;
}

// groupType may differ from the record's outputType when saving, since callers can name the type
// to write. The codec group still follows outputType.
void TransferExportSettings(LExportSettings* s, LSettingsTransfer* t, LOutputType groupType) {
  t->Bool(u"EditOutput_Resize", &s->resize, false);
  t->Bool(u"EditOutput_ChangeFramerate", &s->changeFrameRate, false);
  t->Bool(u"EditOutput_ForceFixedFramerate", &s->forceFixedFrameRate, false);
  t->Int(u"EditOutput_ResizeType", &s->resizeType, 0);
  t->Int(u"EditOutput_Width", &s->width, 768, kMinPictureSide, kMaxPictureSide);
  t->Int(u"EditOutput_Height", &s->height, 576, kMinPictureSide, kMaxPictureSide);
  // Preset files leave the keep-ratio switch to whoever loads them.
  if (t->store->kind != LSettingsStoreKind::kPreset) t->Bool(u"EditOutput_ResizeKeepRatio", &s->resizeKeepRatio, true);
  else if (!t->writing) s->resizeKeepRatio = true;
  t->Rate(u"EditOutput_Framerate", &s->frameRate, 30.0, 6);
  if (IsFfmpegCodecType(s->outputType)) CodecGroup(s, t);
  TypeGroup(s, t, groupType);
}
