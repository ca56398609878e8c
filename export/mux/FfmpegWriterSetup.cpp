/*
 * Turns export settings into the numbers an encoder is opened with. SetUpFfmpegEncoderParams
 * resets the parameter block, copies the general codec group for the types that keep one, then
 * lets the output type's own case overwrite what that container fixes. ChooseFfmpegAudio takes the
 * filled block together with the source's rate and channels, so it has to run after the setup; a
 * zero rate or channel count in the block means the source decides. The time base, group size and
 * buffer window functions depend on their arguments alone, and no state is kept between calls.
 */
#include "export/mux/FfmpegWriterSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "export/settings/EncoderParams.h"

namespace {

constexpr LMpeg4Preset kDivx[4] = {
    {"DivxMobile", 320, 240, 30.0, 600, 12500},
    {"DivxHomeTheater", 720, 576, 25.0, 4000, 8000},
    {"DivxHD720p", 1280, 720, 30.0, 8000, 32000},
    {"DivxHD1080p", 1920, 1080, 30.0, 20000, 36000},
};
constexpr LMpeg4Preset kXvid[4] = {
    {"XvidMobile", 352, 240, 30.0, 1334, 8000},
    {"XvidHome", 720, 576, 25.0, 4854, 8000},
    {"XvidHD720", 1280, 720, 30.0, 9708, 16000},
    {"XvidHD1080", 1920, 1080, 30.0, 20480, 36000},
};
// The kbit/s for audio quality steps 0 to 4, used when the codec has no encoder value for a step.
constexpr int32_t kAudioBitrates[5] = {64, 128, 160, 192, 320};

int32_t Clamp(int32_t index, int32_t last) { return std::clamp(index, 0, last); }

// The containers that keep their own codec group (types 4, 5, 6, 9, 10
// and 15 to 18).
void FromCodecGroup(const LExportSettings& s, LFFmpegEncoderParams* p) {
  p->videoCodec = s.videoCodec;
  p->audioCodec = s.audioCodec;
  p->qualityMode = s.video.useQualityScale ? 1 : 0;
  if (p->qualityMode) {
    p->quality = QualityStepToEncoderValue(p->videoCodec, s.video.quality);
    // A negative lookup result means there is no encoder value for this codec and step. The raw
    // step, held to 0 to 4, is then passed on and forceQuality marks it as such; VP8 takes this
    // path whatever the lookup returned.
    if (p->quality < 0 || p->videoCodec == kCodecVp8) {
      p->quality = Clamp(s.video.quality, 4);
      p->forceQuality = true;
    }
  } else {
    p->videoBitrate = s.video.bitrate;
  }
  p->maxVideoBitrate = s.video.maxBitrate;
  if (s.audio.useQualityScale) {
    p->audioQuality = QualityStepToEncoderValue(p->audioCodec, s.audio.quality);
    // The negative audioQuality stays, and a bit rate stands in for it: step 2 gives 160 kbit/s,
    // and step 9 is clamped to 4 and gives 320. When the lookup succeeds, audioBitrate stays 0.
    if (p->audioQuality < 0) p->audioBitrate = kAudioBitrates[Clamp(s.audio.quality, 4)];
  } else {
    p->audioBitrate = s.audio.bitrate;
  }
  // Left at 0 when the source's channels are kept, which ChooseFfmpegAudio reads as no request.
  if (!s.audioKeepChannels) p->channelMode = s.audioChannels;
}

// Takes only the two bit rates from the preset. Its picture size and frame rate do not reach the
// parameters; a caller that needs them reads them through DivxPreset or XvidPreset.
void Mpeg4Preset(const LMpeg4Preset& preset, int32_t audioKbps, LFFmpegEncoderParams* p) {
  p->videoCodec = kCodecMpeg4;
  p->audioCodec = kCodecAc3;
  p->audioBitrate = audioKbps;
  p->videoBitrate = preset.kbps;
  p->maxVideoBitrate = preset.maxKbps;
}

// Copies at most kSettingsTextSize - 1 characters and then terminates, so a longer text is cut
// instead of running past the target, which must hold kSettingsTextSize characters.
void CopyText(char16_t* to, const char16_t* from) {
  int i = 0;
  for (; i + 1 < kSettingsTextSize && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

}  // namespace

const LMpeg4Preset& DivxPreset(int32_t index) { return kDivx[Clamp(index, 3)]; }
const LMpeg4Preset& XvidPreset(int32_t index) { return kXvid[Clamp(index, 3)]; }

bool SetUpFfmpegEncoderParams(const LExportSettings& s, LFFmpegEncoderParams* p) {
  *p = LFFmpegEncoderParams();
  const LOutputType type = s.outputType;
  if (IsFfmpegCodecType(type)) FromCodecGroup(s, p);
  switch (type) {
    case kOutputAvi: {
      if (s.aviType != 0) return false;
      p->videoCodec = s.aviFfmpegType == 1 ? kCodecHuffYuv : s.aviFfmpegType == 2 ? kCodecH264 : kCodecMpeg4;
      // HuffYUV (type 1) reads the MPEG-4 group's quality settings too; only H.264 has a group of
      // its own.
      const LVideoEncoderQuality& group = s.aviFfmpegType == 2 ? s.aviH264 : s.aviMpeg4;
      p->qualityMode = group.useQualityScale ? 1 : 0;
      if (p->qualityMode)
        p->quality = QualityStepToEncoderValue(p->videoCodec, group.quality);
      else
        p->videoBitrate = group.bitrate;
      p->audioCodec = kCodecMp3;
      p->audioBitrate = s.aviAudioBitrate;
      p->sampleRate = s.aviSampleRate;
      p->channels = s.aviChannels;
      break;
    }
    case kOutputMpeg:
      p->videoCodec = s.mpgVideoCodec;
      p->audioCodec = kCodecMp2;
      p->audioBitrate = s.mpgAudioBitrate;
      p->sampleRate = s.mpgSampleRate;
      p->channels = 2;
      p->videoBitrate = s.mpgAverageBitrate;
      p->maxVideoBitrate = s.mpgMaximumBitrate;
      break;
    case kOutput3gp:
      p->videoCodec = s.gp3VideoCodec;
      p->audioCodec = s.gp3SoundCodec;
      // This setting is in bit/s while the parameters hold kbit/s. The integer division drops the
      // remainder, so 12200 becomes 12.
      p->audioBitrate = s.gp3AudioBitrate / 1000;
      if (p->videoCodec == kCodecH263) {
        p->width = s.gp3Width;
        p->height = s.gp3Height;
        // A custom rate counts only with a positive average. Otherwise H.263 is encoded by quality
        // at raw step 3, which forceQuality keeps from being taken for an encoder value.
        if (s.gp3CustomBitrate && s.gp3AverageBitrate > 0) {
          p->videoBitrate = s.gp3AverageBitrate;
          p->maxVideoBitrate = s.gp3MaximumBitrate;
        } else {
          p->qualityMode = 1;
          p->quality = 3;
          p->forceQuality = true;
        }
      } else if (p->videoCodec == kCodecMpeg4) {
        p->qualityMode = s.gp3CustomBitrate ? 0 : 1;
        if (p->qualityMode)
          p->quality = QualityStepToEncoderValue(kCodecMpeg4, s.gp3Mpeg4.quality);
        else
          p->videoBitrate = s.gp3AverageBitrate;
      }
      break;
    case kOutputMp4:
    case kOutputM4v: {
      p->deviceFlag1 = type == kOutputMp4 ? s.mp4PspMuxer : s.m4vPspMuxer;
      p->deviceFlag2 = type == kOutputMp4 ? s.mp4IpodMuxer : s.m4vIpodMuxer;
      // The first flag fixes the size and audio rate unless the codec is H.264. The second is
      // applied afterwards, so with both set the picture becomes 320x240 while the 24000 Hz rate
      // remains.
      if (p->deviceFlag1 && p->videoCodec != kCodecH264) {
        p->sampleRate = 24000;
        p->width = 480;
        p->height = 272;
      }
      if (p->deviceFlag2) {
        p->width = 320;
        p->height = 240;
      }
      break;
    }
    case kOutputFlv:
      if (p->videoCodec == kCodecH264) p->sampleRate = 48000;
      break;
    case kOutputDvd:
      p->videoCodec = s.vobVideoCodec;
      p->audioCodec = kCodecAc3;
      // AC-3 gets at least 96 kbit/s here: a setting of 64 is raised to 96, and 192 is kept.
      p->audioBitrate = std::max(s.vobAudioBitrate, 96);
      p->sampleRate = 48000;
      p->channels = 2;
      p->videoBitrate = s.vobAverageBitrate;
      p->maxVideoBitrate = s.vobMaximumBitrate;
      p->dvPal = s.vobPal;
      p->dvWideScreen = s.vobWideScreen;
      CopyText(p->dvdPath, s.vobMask);
      break;
    case kOutputDv:
      p->videoCodec = kCodecDv;
      p->audioCodec = kCodecPcmS16le;
      p->sampleRate = 48000;
      p->channels = 2;
      p->dvPal = s.dvPal;
      p->dvWideScreen = s.dvWideScreen;
      p->width = 720;
      p->height = s.dvPal ? 576 : 480;
      break;
    case kOutputBluRay:
      // Each mode writes only the pair it labels: Blu-ray H.264 with LPCM,
      // the plain transport stream MPEG-2 with AC-3.
      p->videoCodec = s.m2tsBdav ? kCodecH264 : kCodecMpeg2;
      p->audioCodec = s.m2tsBdav ? kCodecBluRayLpcm : kCodecAc3;
      if (!s.m2tsBdav) {
        p->videoBitrate = 8000;
        p->maxVideoBitrate = 9800;
        p->audioBitrate = 192;
      }
      p->sampleRate = 48000;
      p->channels = 2;
      break;
    case kOutputOgg:
    case kOutputWebm:
      // Ogg is given Theora whatever the settings say. WebM keeps a choice of VP8 or VP9 and turns
      // any other codec into VP9.
      p->videoCodec = type == kOutputOgg ? kCodecTheora
                      : (s.videoCodec == kCodecVp8 || s.videoCodec == kCodecVp9) ? s.videoCodec
                                                                                   : kCodecVp9;
      p->audioCodec = kCodecVorbis;
      p->sampleRate = 44100;
      p->channels = 2;
      // FromCodecGroup leaves a bit rate at 0 when quality was chosen, so these defaults fill the
      // gap; qualityMode and audioQuality are not changed by them.
      if (p->audioBitrate == 0) p->audioBitrate = 128;
      if (p->videoBitrate == 0) p->videoBitrate = 1000;
      break;
    case kOutputWindowsMedia:
      // The runtime here is libavformat's ASF muxer: WMV2 and WMA v2 only.
      p->videoCodec = s.wmVideoCodec == 0 ? kCodecWmv2 : s.wmVideoCodec == 2 ? kCodecMss2 : kCodecWmv3;
      p->audioCodec = kCodecWmaV2;
      // The setting is in bit/s and the parameter in kbit/s: 1500000 becomes 1500. A zero or
      // negative setting gives 2000 kbit/s.
      p->videoBitrate = s.wmVideoBitrate > 0 ? s.wmVideoBitrate / 1000 : 2000;
      p->audioBitrate = 128;
      p->sampleRate = 44100;
      p->channels = 2;
      break;
    case kOutputDivx: Mpeg4Preset(DivxPreset(s.divxProfile), s.divxAudioBitrate, p); break;
    case kOutputXvid: Mpeg4Preset(XvidPreset(s.xvidProfile), s.xvidAudioBitrate, p); break;
    case kOutputAmv:
      p->videoCodec = kCodecAmv;
      p->audioCodec = kCodecAdpcmImaAmv;
      p->sampleRate = 22050;
      p->channels = 1;
      p->audioBitrate = 64;
      p->width = s.amvWidth;
      p->height = s.amvHeight;
      p->qualityMode = 1;
      p->quality = 4;
      break;
    default: break;
  }
  return true;
}

LRational ChooseFfmpegTimeBase(int32_t codecId, double fps) {
  // The negated test also catches NaN, which fails the comparison and falls back to 30 just as
  // zero and negative rates do.
  if (!(fps > 0.0)) fps = 30.0;
  LRational base = DoubleToRational(1.0 / fps);
  // MPEG-4 video stores its time resolution in 16 bits, so a larger denominator is replaced by a
  // fraction over 65535. For 12.3457 fps, 65535 / 12.3457 rounds to 5308, giving 5308/65535
  // seconds per frame.
  if (codecId == kCodecMpeg4 && base.denominator > 65535) {
    int32_t num = 0, den = 0;
    ReduceRationalBounded(static_cast<int64_t>(std::llround(65535.0 / fps)), 65535, 65535, &num, &den);
    base = LRational{num, den};
  }
  if (codecId == kCodecMpeg1 || codecId == kCodecMpeg2) {
    static constexpr LRational kRates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                           {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    const LRational* best = nullptr;
    double bestDistance = 0.0;
    for (const LRational& r : kRates) {
      // The base is seconds per frame, so it matches a rate when it is that rate turned over:
      // 1001/30000 against 30000/1001 gives 30030000 on both sides. The 64-bit products keep large
      // terms from overflowing.
      if (int64_t(r.numerator) * base.numerator == int64_t(r.denominator) * base.denominator) {
        best = &r;
        break;
      }
      double distance = std::fabs(double(r.numerator) / r.denominator - fps);
      // The first entry is always taken, so best is set after the loop. Without an exact match the
      // nearest rate wins: 12 fps becomes 24000/1001 and the base 1001/24000.
      if (!best || distance < bestDistance) {
        best = &r;
        bestDistance = distance;
      }
    }
    base = LRational{best->denominator, best->numerator};
  }
  if (base.denominator == 0) base.denominator = 1;
  return base;
}

LFfmpegAudioChoice ChooseFfmpegAudio(const LFFmpegEncoderParams& p, LOutputType type, const char* container,
                                     int32_t sourceRate, int32_t sourceChannels) {
  LFfmpegAudioChoice c;
  if (type == kOutputDvd) sourceRate = 48000;
  if (type == kOutputFlv && p.audioCodec == kCodecMp3)
    sourceRate = sourceRate <= 11025 ? 11025 : sourceRate <= 22050 ? 22050 : 44100;
  int32_t kbps = p.audioBitrate;
  // MP3 at 24000 Hz and below uses the low-rate Layer III tables, which end at 160 kbit/s. The
  // test looks at the source rate, not at a rate fixed in the parameters.
  if (p.audioCodec == kCodecMp3 && kbps > 160 && sourceRate <= 24000) kbps = 160;
  c.sampleRate = p.sampleRate > 0 ? p.sampleRate : sourceRate;
  if (p.audioCodec == kCodecAac) {
    static constexpr int32_t kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                                            24000, 22050, 16000, 12000, 11025, 8000};
    // Picks the nearest AAC rate, so 50000 becomes 48000. The list falls and the comparison is
    // strict, so a tie keeps the higher rate: 46050 also gives 48000.
    int32_t best = kAacRates[0];
    for (int32_t r : kAacRates)
      if (std::abs(r - c.sampleRate) < std::abs(best - c.sampleRate)) best = r;
    c.sampleRate = best;
  }
  // The channel choice can only reduce: a choice of 2 turns six source channels into two, while a
  // choice of 6 leaves a stereo source at two. A nonzero p.channels overrides the result.
  if (IsFfmpegCodecType(type) && p.channelMode > 0 && sourceChannels >= p.channelMode) sourceChannels = p.channelMode;
  c.bitrate = int64_t(kbps) * 1000;
  c.channels = p.channels > 0 ? p.channels : sourceChannels;
  const bool swf = container && std::string_view(container) == "swf";
  switch (p.audioCodec) {
    case kCodecAmrNb:
      c.sampleRate = 8000;
      c.channels = 1;
      break;
    case kCodecMp2:
      // Layer II allows at most 192 kbit/s for a single channel, so 256 kbit/s mono is lowered to
      // 192000 bit/s while stereo keeps its rate.
      if (c.channels == 1 && c.bitrate > 192007) c.bitrate = 192000;
      break;
    case kCodecMp3:
      c.channels = std::min(c.channels, 2);
      if (swf) {
        // In this container MP3 ends up at 22050 or 44100 Hz, with a bit rate floor for each:
        // stereo at 32000 Hz and 96 kbit/s becomes 44100 Hz and 112 kbit/s.
        if (c.sampleRate <= 22050) {
          c.sampleRate = 22050;
          c.bitrate = std::max<int64_t>(c.bitrate, c.channels == 1 ? 32000 : 48000);
        } else {
          c.sampleRate = 44100;
          c.bitrate = std::max<int64_t>(c.bitrate, c.channels == 1 ? 64000 : 112000);
        }
      }
      break;
    case kCodecAac:
      // Caps the rate at 4.5 bits per sample and channel, in integers: stereo at 44100 Hz allows 2
      // * 45 * 44100 / 10 = 396900 bit/s. It must follow the choice of rate and channels above.
      c.bitrate = std::min<int64_t>(c.bitrate, int64_t(c.channels) * 45 * c.sampleRate / 10);
      break;
    case kCodecVorbis: c.channels = 2; break;
    default: break;
  }
  return c;
}

int32_t FfmpegGopSize(int32_t codecId, bool dvdTarget, bool pal) {
  // The DVD target is tested first and so wins over the codec. Both lengths last about 0.6 s: 15
  // frames at 25 fps, 18 at 29.97.
  if (dvdTarget) return pal ? 15 : 18;
  if (codecId == kCodecRealVideo2) return 1;
  if (codecId == kCodecMpeg4) return 300;
  return 12;
}

// The argument is in bit/s, unlike the kbit/s in LFFmpegEncoderParams: 2000 there has to arrive as
// 2000000. Exactly 1000000 already gets the short window.
int32_t WindowsMediaBufferWindowMs(int64_t bitsPerSecond) { return bitsPerSecond < 1000000 ? 3000 : 1000; }
