// The settings record: per-type defaults, predicates, its project-file line
// (exact text, value forms, defaults of missing keys) and the limits that
// outside input is held to.
#include <gtest/gtest.h>

#include <string>

#include "SettingsFixture.h"
#include "base/text/Strings.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/OutputTables.h"
#include "export/settings/WindowsMediaRuntime.h"

namespace {

// Copies the text into a std::string before the local LStringA goes away, so callers can search
// and compare the result freely.
std::string Line(const LExportSettings& s) {
  LStringA out;
  s.ToParamString(&out);
  return out.c_str();
}

// Builds the record with no type and a null section, then fills in the section name by hand. The
// type and any values that differ from the construction ones therefore come from ReadParamString,
// not from the constructor.
LExportSettings Read(const std::string& line, const char16_t* section = u"VideoOutput") {
  LExportSettings s(kOutputNone, nullptr);
  CopySettingsText(s.sectionName, section);
  s.ReadParamString(line.c_str());
  return s;
}

using ExportSettingsDefaults = ExportSettingsStore;

// A record built with a section already holds the defaults of its type; SetDefaults is not called
// for these first three.
TEST_F(ExportSettingsDefaults, PerTypeValues) {
  LExportSettings mp4(kOutputMp4, u"VideoOutput");
  EXPECT_EQ(mp4.videoCodec, kCodecH264);
  EXPECT_EQ(mp4.audioCodec, kCodecAac);
  EXPECT_TRUE(mp4.video.useQualityScale);
  EXPECT_EQ(mp4.video.quality, 3);
  EXPECT_EQ(mp4.video.bitrate, 1024);
  EXPECT_EQ(mp4.video.maxBitrate, 5000);
  EXPECT_EQ(mp4.audio.bitrate, 192);
  EXPECT_TRUE(mp4.audioKeepChannels);
  EXPECT_EQ(mp4.audioChannels, 2);
  EXPECT_EQ(mp4.frameRate, 30.0);
  EXPECT_FALSE(mp4.changeFrameRate);

  LExportSettings webm(kOutputWebm, u"VideoOutput");
  EXPECT_EQ(webm.videoCodec, kCodecVp8);
  EXPECT_EQ(webm.audioCodec, kCodecVorbis);

  // Blu-ray keeps its codecs, rate and quality in m2ts fields of its own, so its bitrate default
  // of 20000 stands apart from the 1024 that MP4 has in the shared video group.
  LExportSettings bd(kOutputBluRay, u"VideoOutput");
  EXPECT_TRUE(bd.m2tsBdav);
  EXPECT_TRUE(bd.m2tsH264.useQualityScale);
  EXPECT_EQ(bd.m2tsH264.quality, 3);
  EXPECT_EQ(bd.m2tsH264.bitrate, 20000);
  EXPECT_TRUE(bd.m2tsWideScreen);
  EXPECT_EQ(bd.m2tsVideoCodec, kCodecH264);
  EXPECT_EQ(bd.m2tsAudioCodec, kCodecBluRayLpcm);
  EXPECT_EQ(bd.m2tsFrameRate, 5);
  EXPECT_EQ(bd.m2tsPtsOffset, 0);

  // Construction values stand without a section; SetDefaults on types
  // without a group touches only the output size.
  LExportSettings none(kOutputApng, nullptr);
  EXPECT_EQ(none.frameRate, 25.0);
  EXPECT_TRUE(none.changeFrameRate);
  EXPECT_EQ(none.videoCodec, 0);
  // A non-default value is planted first, so the 0 expected below can only come from the reset.
  none.resizeType = 4;
  none.SetDefaults();
  EXPECT_EQ(none.frameRate, 30.0);
  EXPECT_FALSE(none.changeFrameRate);
  EXPECT_EQ(none.resizeType, 0);
  EXPECT_EQ(none.videoCodec, 0);
  EXPECT_EQ(none.audio.bitrate, 192);

  // Switching types keeps the other groups.
  LExportSettings s(kOutputMp4, u"VideoOutput");
  // HEVC differs from the H.264 default for MP4. It would be lost if SetDefaults for DVD also
  // reset the MP4 group.
  s.videoCodec = kCodecHevc;
  s.outputType = kOutputDvd;
  s.SetDefaults();
  EXPECT_EQ(s.videoCodec, kCodecHevc);
  EXPECT_EQ(s.vobNumber, 1);
}

// The constructor takes the loop count from the store under the section name and falls back to -1
// when nothing is stored. The first record must be built before the write, or the fallback would
// not be seen.
TEST_F(ExportSettingsDefaults, GifLoopTimesOutliveAReset) {
  LExportSettings fresh(kOutputGif, u"GifOut");
  EXPECT_EQ(fresh.gifLoopTimes, -1);
  WriteSettingInt(u"GifOut", u"GIF_LoopTimes", 3);
  LExportSettings stored(kOutputGif, u"GifOut");
  EXPECT_EQ(stored.gifLoopTimes, 3);
}

TEST(ExportSettingsPredicates, ConstantRateAndH264) {
  LExportSettings s;
  s.outputType = kOutputAvi;
  // For AVI the answer depends on aviType together with the encoder moniker.
  s.aviType = 1;
  CopySettingsText(s.aviEncoderMoniker,
                   u"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\ffdshow video encoder");
  EXPECT_TRUE(s.RequiresConstantFrameRate());
  // The moniker match is case-sensitive: the same text with FFDSHOW in capitals no longer counts.
  CopySettingsText(s.aviEncoderMoniker,
                   u"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\FFDSHOW video encoder");
  EXPECT_FALSE(s.RequiresConstantFrameRate());
  for (LOutputType t : {kOutputMpeg, kOutputSwf, kOutputRealMedia, kOutputDv}) {
    s.outputType = t;
    EXPECT_TRUE(s.RequiresConstantFrameRate()) << t;
  }
  // aviType is still 1 here, yet MP4 answers false: the AVI fields have no say for another type.
  // Only the PSP muxer flag turns the answer for MP4.
  s.outputType = kOutputMp4;
  EXPECT_FALSE(s.RequiresConstantFrameRate());
  s.mp4PspMuxer = true;
  EXPECT_TRUE(s.RequiresConstantFrameRate());

  // The two codec fields are set against each other to show which one counts. Blu-ray follows
  // m2tsVideoCodec, while MKV further down follows videoCodec, which is 0 by then, although
  // m2tsVideoCodec still says H.264.
  s.outputType = kOutputBluRay;
  s.videoCodec = kCodecH264;
  s.m2tsVideoCodec = kCodecMpeg2;
  EXPECT_FALSE(s.UsesH264Video());
  s.m2tsVideoCodec = kCodecH264;
  s.videoCodec = 0;
  EXPECT_TRUE(s.UsesH264Video());
  s.outputType = kOutputMkv;
  EXPECT_FALSE(s.UsesH264Video());
}

// Pins key order, number forms and the closing CR LF. Flags are written as 0 or 1 and rates with
// six decimals. A renamed or moved key fails here even if reading and writing still agree with
// each other.
TEST(ExportSettingsLine, DefaultMp4LineExactly) {
  LExportSettings s(kOutputMp4, nullptr);
  s.SetDefaults();
  EXPECT_EQ(Line(s),
            "EditOutput_Settings=4&EditOutput_Resize=0&EditOutput_ChangeFramerate=0"
            "&EditOutput_ForceFixedFramerate=0&EditOutput_ResizeType=0&EditOutput_Width=768"
            "&EditOutput_Height=576&EditOutput_ResizeKeepRatio=1&EditOutput_Framerate=30.000000"
            "&VIDEO_USE_QUALITY_SCALE=1&VIDEO_QUALITY_SCALE=3&VIDEO_BITRATE=1024&VIDEO_VFRMIN=10.000000"
            "&VIDEO_KEYFRAME_INTERVAL=0&VIDEO_MAX_BITRATE=5000&AUDIO_USE_QUALITY_SCALE=1"
            "&AUDIO_QUALITY_SCALE=3&AUDIO_BITRATE=192&AUDIO_KEEP_CHANNEL=1&AUDIO_CHANNEL_NUM=2"
            "&VIDEO_CODEC_MP4=28&AUDIO_CODEC_MP4=86018&MP4_PSPMuxer=0&MP4_iPodMuxer=0\r\n");
}

TEST_F(ExportSettingsStore, LineRoundTripsEveryGroup) {
  for (LOutputType type = -1; type <= 22; ++type) {
    LExportSettings s(type, u"VideoOutput");
    // This rate has no exact six-decimal form, so the loop compares line with line instead of
    // field with field. Values of groups that the type does not write go unnoticed by that
    // comparison.
    s.frameRate = 30000.0 / 1001.0;
    s.width = 1280;
    s.height = 720;
    s.resize = true;
    s.videoCodec = kCodecHevc;
    s.m2tsPtsOffset = -5;
    // The text holds the line's own separators, & and =, plus a space. Unencoded, it would split
    // into false keys in the types that write this mask.
    CopySettingsText(s.vobMask, u"a&b=c d");
    std::string line = Line(s);
    LExportSettings back = Read(line);
    EXPECT_EQ(back.outputType, type);
    EXPECT_EQ(Line(back), line) << type;
  }
  LExportSettings s(kOutputMp4, nullptr);
  s.frameRate = 30000.0 / 1001.0;
  std::string line = Line(s);
  EXPECT_NE(line.find("&EditOutput_Framerate=29.970030&"), std::string::npos);
  // Reading returns the rounded 29.97003, not 30000/1001, so one trip through the line costs the
  // digits after the sixth decimal.
  EXPECT_DOUBLE_EQ(Read(line).frameRate, 29.97003);
}

TEST_F(ExportSettingsStore, LineValueForms) {
  // Flags: an empty value counts as missing.
  LExportSettings flags = Read("EditOutput_Settings=4&EditOutput_Resize=&EditOutput_ResizeKeepRatio=");
  // The defaults of these two flags differ, false and true, which shows that an empty value
  // selects the default rather than 0.
  EXPECT_FALSE(flags.resize);
  EXPECT_TRUE(flags.resizeKeepRatio);
  // Leading digits decide: 1x reads as 1, and yes has none and reads as false.
  EXPECT_TRUE(Read("EditOutput_Settings=4&EditOutput_Resize=1x").resize);
  EXPECT_FALSE(Read("EditOutput_Settings=4&EditOutput_Resize=yes").resize);

  // Texts travel percent-encoded and come back unchanged.
  LExportSettings avi(kOutputAvi, u"VideoOutput");
  CopySettingsText(avi.aviEncoderMoniker, u"@device:sw:{33D9A760}\\x264 vfw");
  std::string line = Line(avi);
  EXPECT_NE(line.find("AVI_DirectShow_EncoderMoniker=%40device%3Asw%3A%7B33D9A760%7D%5Cx264%20vfw"),
            std::string::npos);
  EXPECT_EQ(std::u16string(Read(line).aviEncoderMoniker), u"@device:sw:{33D9A760}\\x264 vfw");

  // The PTS offset keeps its low 32 bits.
  LExportSettings bd(kOutputBluRay, nullptr);
  // 4294967296 is 2^32, whose low 32 bits are all zero, so 0 is written. Small negative offsets
  // such as -7 fit and survive.
  bd.m2tsPtsOffset = 4294967296;
  EXPECT_NE(Line(bd).find("&M2TS_PTSOffset=0&"), std::string::npos);
  EXPECT_EQ(Read("EditOutput_Settings=13&M2TS_PTSOffset=-7").m2tsPtsOffset, -7);

  // Missing keys read their defaults; without a type only the size group.
  LExportSettings bare = Read("EditOutput_Settings=13");
  EXPECT_EQ(bare.m2tsAudioCodec, kCodecBluRayLpcm);
  EXPECT_EQ(bare.frameRate, 30.0);
  // Without EditOutput_Settings the type stays kOutputNone: the width is read, but the MP4 codec
  // key is skipped and videoCodec keeps its 0.
  LExportSettings untyped = Read("VIDEO_CODEC_MP4=13&EditOutput_Width=640");
  EXPECT_EQ(untyped.outputType, kOutputNone);
  EXPECT_EQ(untyped.width, 640);
  EXPECT_EQ(untyped.videoCodec, 0);

  // A key of another type's group is ignored.
  EXPECT_FALSE(Read("EditOutput_Settings=4&M4V_PSPMuxer=1").m4vPspMuxer);
}

TEST_F(ExportSettingsStore, WindowsMediaDefaultsComeFromTheRuntime) {
  // Stands in for a runtime that reports version 0x90000 and offers codec 2 with format 11 as its
  // sound default. Being static, the table outlives the pointer registered below.
  static const LWindowsMediaRuntime kVersion9 = {
      [] { return int32_t{0x90000}; },
      [](int64_t* codec, int64_t* format) {
        *codec = 2;
        *format = 11;
        return true;
      },
      nullptr, nullptr};
  SetWindowsMediaRuntime(&kVersion9);
  LExportSettings s = Read("EditOutput_Settings=1&WindowsMedia_VideoCodec=2");
  // The requested 2 comes back as 1 with this runtime and as 0 once it is removed, so the accepted
  // video codec depends on the runtime present.
  EXPECT_EQ(s.wmVideoCodec, 1);
  EXPECT_EQ(s.wmSoundCodecIndex, 2);
  EXPECT_EQ(s.wmSoundFormatIndex, 11);
  // The sound default is used only as a pair. With format 4 given alone, the codec becomes 0
  // instead of the runtime's 2.
  LExportSettings one = Read("EditOutput_Settings=1&WindowsMedia_SoundFormatIndex=4");
  EXPECT_EQ(one.wmSoundCodecIndex, 0);
  EXPECT_EQ(one.wmSoundFormatIndex, 4);
  // The runtime is shared state, so it must be cleared before the checks without one, and so that
  // later tests don't inherit it.
  SetWindowsMediaRuntime(nullptr);
  EXPECT_EQ(Read("EditOutput_Settings=1&WindowsMedia_VideoCodec=2").wmVideoCodec, 0);
  EXPECT_EQ(Read("EditOutput_Settings=1&WindowsMedia_Format=1").GetExtension(), std::u16string(u".asf"));
}

// Project lines are outside input: every size, rate, channel count, sample
// rate and quality step is held to what the encoders can take.
TEST_F(ExportSettingsStore, OutsideValuesAreHeldToLimits) {
  // The member pointer lets one table check different int32_t fields. Nested fields such as
  // video.quality and the double rates can't be reached this way and are checked after the loop.
  struct Case {
    const char* line;
    int32_t LExportSettings::*field;
    int32_t want;
  };
  // Numbers too long for any integer type saturate instead of wrapping, so the 23-digit width
  // still ends at 16384. The average bitrate has no tighter floor and stops at INT32_MIN.
  const Case cases[] = {
      {"EditOutput_Settings=4&EditOutput_Width=99999", &LExportSettings::width, 16384},
      {"EditOutput_Settings=4&EditOutput_Height=-20", &LExportSettings::height, 16},
      {"EditOutput_Settings=4&EditOutput_Width=99999999999999999999999", &LExportSettings::width, 16384},
      {"EditOutput_Settings=21&AMV_WIDTH=0", &LExportSettings::amvWidth, 16},
      {"EditOutput_Settings=21&AMV_FRAMERATE=100000", &LExportSettings::amvFrameRate, 1000},
      {"EditOutput_Settings=3&3GP_Height=1000000", &LExportSettings::gp3Height, 16384},
      {"EditOutput_Settings=0&AVI_FFMPEG_Samplerate=1", &LExportSettings::aviSampleRate, 8000},
      {"EditOutput_Settings=14&HLS_Samplerate=9999999", &LExportSettings::hlsSampleRate, 192000},
      {"EditOutput_Settings=2&MPG_AverageBitrate=-99999999999999", &LExportSettings::mpgAverageBitrate, INT32_MIN},
      {"EditOutput_Settings=19&DIVX_Profile=9", &LExportSettings::divxProfile, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.line).*(c.field), c.want) << c.line;

  EXPECT_EQ(Read("EditOutput_Settings=4&AUDIO_CHANNEL_NUM=300").audioChannels, 8);
  EXPECT_EQ(Read("EditOutput_Settings=4&AUDIO_CHANNEL_NUM=0").audioChannels, 1);
  EXPECT_EQ(Read("EditOutput_Settings=7&VOB_Channels=12").vobChannels, 8);
  // A quality step outside its range falls back to the default 3 instead of the nearest limit;
  // otherwise -1 would end at the low end.
  EXPECT_EQ(Read("EditOutput_Settings=4&VIDEO_QUALITY_SCALE=9").video.quality, 3);
  EXPECT_EQ(Read("EditOutput_Settings=4&AUDIO_QUALITY_SCALE=-1").audio.quality, 3);
  EXPECT_EQ(Read("EditOutput_Settings=4&EditOutput_Framerate=5000").frameRate, 1000.0);
  EXPECT_EQ(Read("EditOutput_Settings=4&EditOutput_Framerate=").frameRate, 30.0);
  // Only a rate that is too high is clamped, as 5000 to 1000. Empty, negative and nan values give
  // the default 30, and a zero minimum rate gives its default 10.
  EXPECT_EQ(Read("EditOutput_Settings=4&EditOutput_Framerate=-25").frameRate, 30.0);
  EXPECT_EQ(Read("EditOutput_Settings=4&EditOutput_Framerate=nan").frameRate, 30.0);
  EXPECT_EQ(Read("EditOutput_Settings=4&VIDEO_VFRMIN=0").video.minFrameRate, 10.0);
}

TEST(ExportSettingsTables, Extensions) {
  struct Case {
    LOutputType type;
    const char16_t* extension;
  };
  // Types without an extension of their own, even the unknown 99, give .avi; only kOutputNone
  // gives an empty text.
  const Case cases[] = {{kOutputDvd, u".avi"},  {kOutputDpg, u".avi"},   {kOutputHls, u".avi"},
                        {kOutputAvi, u".avi"},  {99, u".avi"},            {kOutputNone, u""},
                        {kOutputBluRay, u".m2ts"}, {kOutputOgg, u".ogv"}, {kOutputApng, u".apng"},
                        {kOutputWindowsMedia, u".wmv"}};
  for (const Case& c : cases) EXPECT_EQ(std::u16string(OutputTypeExtension(c.type, 0)), c.extension) << c.type;

  // The lookup ignores case but needs the bare extension with its dot, not a path. It is no full
  // inverse of the table above: .m2ts and .apng are produced there but not recognised here, while
  // .asf maps to Windows Media alongside .wmv.
  EXPECT_EQ(OutputTypeFromExtension(u".MP4"), kOutputMp4);
  EXPECT_EQ(OutputTypeFromExtension(u"mp4"), kOutputNone);
  EXPECT_EQ(OutputTypeFromExtension(u".asf"), kOutputWindowsMedia);
  EXPECT_EQ(OutputTypeFromExtension(u".m2ts"), kOutputNone);
  EXPECT_EQ(OutputTypeFromExtension(u".apng"), kOutputNone);
  EXPECT_EQ(OutputTypeFromExtension(u"a/b.mp4"), kOutputNone);
  EXPECT_EQ(OutputTypeFromExtension(u".Ogv"), kOutputOgg);
}

}  // namespace
