/*
 * Turns export settings into the flat record an encoder is set up from, and holds the numeric
 * rules for quality, frame size and bitrate. GetCodecParams is the centre: it resets the record,
 * copies the general codec fields for some output types, then lets the output type override them.
 * GetVideoCodecKind runs it and translates the resulting codec number. The remaining functions
 * work from their arguments and constant tables alone.
 */
#include "export/settings/EncoderParams.h"

#include "export/settings/WindowsMediaRuntime.h"

namespace {

int32_t UsableStep(int32_t step) { return step < 0 || step > 4 ? 3 : step; }

// The system's codec kinds of the video codec ids (what the media readers
// report and lossless export tests); 0 for codecs without one.
int32_t CodecKindFromCodecId(int32_t codec) {
  // Pairs of codec id and kind. Ids without a named constant are written as numbers, with the
  // codec beside them. A codec missing here, such as HuffYUV, ends as 0.
  static const int32_t kKinds[][2] = {
      {kCodecMpeg1, 13}, {kCodecMpeg2, 12}, {8, 9},  /* MJPEG */   {kCodecMpeg4, 11}, {18, 17}, /* WMV1 */
      {kCodecWmv2, 18},  {kCodecH264, 1},   {71, 16}, /* VC-1 */   {kCodecWmv3, 19},  {kCodecVp8, 21},
      {163, 14},         /* MSS1 */         {kCodecMss2, 15},      {kCodecVp9, 22},   {kCodecHevc, 20},
  };
  for (const auto& k : kKinds)
    if (k[0] == codec) return k[1];
  return 0;
}

}  // namespace

int32_t LEncoderParams::GetAudioFrameSamples() const {
  switch (audioCodec) {
    case kCodecAmrNb: return 160;
    // MP3 frames hold 576 samples at the low sampling rates and 1152 from 32000 Hz up, so
    // sampleRate must be filled in first; 0 takes the 576 branch.
    case kCodecMp3: return sampleRate < 32000 ? 576 : 1152;
    case kCodecAac: return 1024;
    case kCodecAc3: return 256;
    default: return 0;
  }
}

int32_t QualityStepToEncoderValue(int32_t codec, int32_t step) {
  static const int32_t kH264[5] = {50, 37, 28, 23, 17};
  static const int32_t kHevc[5] = {50, 42, 35, 28, 24};
  static const int32_t kMpeg4[5] = {16, 11, 8, 5, 2};
  static const int32_t kVpx[5] = {45, 30, 20, 10, 4};
  static const int32_t kXiph[5] = {0, 3, 6, 8, 10};
  // The direction depends on the codec: for H.264, HEVC, MPEG-4 and VP8/VP9 a smaller number is
  // better quality, for Theora and Vorbis a larger one. Step 3, also used for any step out of
  // range, gives 23 for H.264 and 8 for Vorbis.
  int32_t s = step > 4 || step < 0 ? 3 : step;
  switch (codec) {
    case kCodecH264: return kH264[s];
    case kCodecHevc: return kHevc[s];
    case kCodecMpeg4: return kMpeg4[s];
    case kCodecVp8:
    case kCodecVp9: return kVpx[s];
    case kCodecTheora:
    case kCodecVorbis: return kXiph[s];
    default: return -1;
  }
}

LMediaGuid GetWmvVideoSubtype(const LExportSettings& settings) {
  LMediaGuid g;
  uint32_t tag = 0;
  switch (settings.wmVideoCodec) {
    case 0: tag = 0x32564D57; break;  // "WMV2"
    case 1: tag = 0x33564D57; break;  // "WMV3"
    case 2: tag = 0x3253534D; break;  // "MSS2"
    default: return g;
  }
  // Media subtypes built from a FourCC share the fixed tail 0000-0010-8000-00AA00389B71; only
  // data1 differs. The tag is little-endian, so "W" is its lowest byte.
  g.data1 = tag;
  g.data2 = 0x0000;
  g.data3 = 0x0010;
  const uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  for (int i = 0; i < 8; ++i) g.data4[i] = tail[i];
  return g;
}

// The order matters: the general copy comes first and the switch then overwrites what the type
// fixes. True means the type is handled, not that a codec was set.
bool LExportSettings::GetCodecParams(LEncoderParams* p) const {
  *p = LEncoderParams{};
  p->video.lastValue = 0;
  p->video.minFrameRate = 0;
  p->audio.minFrameRate = 0;
  p->audio.useQualityScale = false;
  p->video.useQualityScale = false;
  p->audio.quality = p->video.quality = 0;
  const LOutputType type = outputType;
  if (IsFfmpegCodecType(type)) {
    p->videoCodec = videoCodec;
    p->audioCodec = audioCodec;
    p->video = video;
    p->audio = audio;
    // The unsigned cast turns negative steps into large numbers, so one test catches both ends.
    // Quality groups copied later in the switch skip this test; QualityStepToEncoderValue bounds
    // the step again.
    if (static_cast<uint32_t>(p->video.quality) > 4) p->video.quality = 3;
    if (static_cast<uint32_t>(p->audio.quality) > 4) p->audio.quality = 3;
    p->channelCount = audioKeepChannels ? 0 : audioChannels;
  }
  auto bothFlags = [p] { p->flag1 = p->flag2 = 1; };
  switch (type) {
    case kOutputAvi:
      // Any other AVI kind returns without the codec and audio values set below.
      if (aviType != 0) return true;
      if (aviFfmpegType == 0) {
        p->videoCodec = kCodecMpeg4;
        p->video = aviMpeg4;
      } else if (aviFfmpegType == 1) {
        p->videoCodec = kCodecHuffYuv;
      } else if (aviFfmpegType == 2) {
        p->videoCodec = kCodecH264;
        p->video = aviH264;
      }
      p->audioCodec = kCodecMp3;
      // Scales the bitrate to two channels: 384 over 6 channels is 64 each, so 128. The division
      // comes first and drops any remainder. Zero channels keeps the rate undivided.
      p->audioBitrate = aviChannels ? aviAudioBitrate / aviChannels * 2 : aviAudioBitrate;
      p->sampleRate = aviSampleRate;
      p->channels = aviChannels;
      return true;
    case kOutputWindowsMedia: {
      LMediaGuid subtype = GetWmvVideoSubtype(*this);
      p->videoCodec = subtype.data1 == 0x33564D57 ? kCodecWmv3
                      : subtype.data1 == 0x32564D57 ? kCodecWmv2
                      : subtype.data1 == 0x3253534D ? kCodecMss2 : 0;
      p->wmvVideoBitrate = wmVideoBitrate;
      p->wmvVideoQuality = wmVideoQuality;
      if (const LWindowsMediaRuntime* r = GetWindowsMediaRuntime()) {
        uint16_t tag = 0;
        // Both the runtime and its single functions may be absent. Without an answer the audio
        // fields keep their earlier values, while an unknown format tag sets the codec to 0.
        if (r->audioCodecFormatTag && r->audioCodecFormatTag(wmSoundCodecIndex, &tag)) {
          p->audioCodec = tag == 0x0161 ? kCodecWmaV2 : tag == 0x0162 ? kCodecWmaPro : tag == 0x000A ? kCodecWmaVoice : 0;
        }
        int32_t rate = 0, channels = 0, bits = 0;
        if (r->audioFormatDetails && r->audioFormatDetails(wmSoundCodecIndex, wmSoundFormatIndex, &rate, &channels, &bits)) {
          p->sampleRate = rate;
          p->channels = static_cast<uint8_t>(channels);
          p->audioBitrate = bits;
        }
      }
      bothFlags();
      return true;
    }
    case kOutputMpeg:
      p->videoCodec = mpgVideoCodec;
      p->audioCodec = kCodecMp2;
      return true;
    case kOutput3gp:
      p->videoCodec = gp3VideoCodec;
      p->audioCodec = gp3SoundCodec;
      return true;
    case kOutputMp4:
    case kOutputM4v:
      // Each of the two types has its own PSP switch. The 24000 Hz rate applies only when the
      // video is not H.264.
      if ((type == kOutputMp4 ? mp4PspMuxer : m4vPspMuxer) && videoCodec != kCodecH264) p->sampleRate = 24000;
      bothFlags();
      return true;
    case kOutputMov:
    case kOutputMkv:
      bothFlags();
      return true;
    case kOutputFlv:
      // FLV1 video fixes the sound at 22050 Hz mono, H.264 only the rate; with other codecs
      // neither is set here.
      if (videoCodec == kCodecFlv1) {
        p->sampleRate = 22050;
        p->channels = 1;
      } else if (videoCodec == kCodecH264) {
        p->sampleRate = 44100;
      }
      bothFlags();
      return true;
    case kOutputDvd:
      p->videoCodec = vobVideoCodec;
      p->audioCodec = kCodecAc3;
      p->sampleRate = 48000;
      p->audioBitrate = vobAudioBitrate;
      p->channels = 2;
      return true;
    case kOutputSwf:
    case kOutputRealMedia:
    case kOutputOgg:
    case kOutputWebm:
      return true;
    case kOutputGif:
      p->videoCodec = kCodecGif;
      return true;
    case kOutputDv:
      p->videoCodec = kCodecDv;
      p->audioCodec = kCodecPcmS16le;
      return true;
    case kOutputBluRay:
      p->video = m2tsH264;
      p->videoCodec = m2tsVideoCodec;
      p->audioCodec = m2tsAudioCodec;
      p->sampleRate = 96000;
      p->channels = 2;
      return true;
    case kOutputHls:
      p->videoCodec = hlsVideoCodec;
      p->audioCodec = hlsAudioCodec;
      p->sampleRate = hlsSampleRate;
      return true;
    case kOutputDivx:
    case kOutputXvid:
      p->videoCodec = kCodecMpeg4;
      p->audioCodec = kCodecAc3;
      return true;
    case kOutputAmv:
      p->videoCodec = kCodecAmv;
      p->audioCodec = kCodecAdpcmImaAmv;
      return true;
    default:
      // The record has already been reset here, so a caller's earlier values are lost even on
      // false.
      return false;
  }
}

int32_t GetVideoCodecKind(const LExportSettings& settings) {
  LEncoderParams params;
  if (!settings.GetCodecParams(&params)) return 0;
  return CodecKindFromCodecId(params.videoCodec);
}

void EstimateVideoBitrate(int32_t codec, int32_t width, int32_t height, int32_t step, double frameRate,
                          int32_t* bitrate, int32_t* maxBitrate) {
  if (codec != kCodecH263 && codec != kCodecRealVideo2 && codec != kCodecFlv1 && codec != kCodecVp8) return;
  struct LRow {
    int64_t threshold;
    int32_t values[5];
  };
  static const LRow kRows[] = {
      {102240, {250, 300, 400, 500, 700}},           {230400, {400, 500, 700, 900, 1200}},
      {409440, {500, 750, 1000, 1500, 2000}},        {921600, {1500, 2000, 2500, 3000, 4000}},
      {2073600, {3000, 3500, 4000, 5000, 6000}},     {3686400, {6000, 8000, 10000, 12000, 14000}},
      {8294400, {14000, 16000, 19000, 22000, 25000}},
  };
  int32_t s = UsableStep(step);
  int64_t pixels = static_cast<int64_t>(width) * height;
  const LRow* row = &kRows[0];
  // Thresholds ascend, so the last one not above the picture wins and the loop stops at the first
  // that is. Pictures below the first threshold still use row 0.
  for (const LRow& r : kRows)
    if (&r != &kRows[0] && pixels >= r.threshold) row = &r;
    else if (&r != &kRows[0]) break;
  // The row's value is scaled by pixels over threshold and by the rate relative to 29.97. For
  // 640x480 at 29.97, step 2: 307200 / 230400 * 1 * 700 = 933, with a maximum of 1399.
  double b = static_cast<double>(pixels) / static_cast<double>(row->threshold) * (frameRate * 0.03336666666666667) *
             row->values[s];
  double limit = 2147483647.0;
  // Written as a negated test so that NaN also becomes 0. The cap after it leaves room for the
  // maximum, 1.5 times as large, to fit in 32 bits.
  if (!(b >= 0)) b = 0;
  if (b > limit / 1.5) b = limit / 1.5;
  *bitrate = static_cast<int32_t>(b);
  *maxBitrate = static_cast<int32_t>(*bitrate * 1.5);
}

int32_t FitDvdVideoBitrate(int64_t durationMs, int32_t audioKbps, int32_t* videoKbps, int64_t capacityBytes) {
  // Part seconds round up, so the estimate covers the whole duration; zero or less gets the 9000
  // ceiling and avoids the division.
  int64_t seconds = (durationMs + 999) / 1000;
  if (seconds <= 0) {
    *videoKbps = 9000;
    return 9000;
  }
  // Audio takes audioKbps * 128 bytes a second, and a fixed number of bytes is held back. With
  // 4700000000 bytes, 7200 s and 192 kbit/s audio, 4400369408 bytes remain, which gives 4889
  // kbit/s.
  int64_t room = capacityBytes - 122683392 - static_cast<int64_t>(audioKbps) * 128 * seconds;
  if (room < 0) room = 0;
  int64_t fill = room * 8 / seconds / 1000;
  if (fill > 9000) fill = 9000;
  if (*videoKbps > 9000) *videoKbps = 9000;
  // The request is only raised: with a fill of 4889, 4000 becomes 4889 but 6000 stays. The return
  // value is the fill itself, so the two can differ.
  if (fill > *videoKbps) *videoKbps = static_cast<int32_t>(fill);
  return static_cast<int32_t>(fill);
}
