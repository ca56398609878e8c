// Device fitting, encoder parameters and the shared bitrate rules, and the
// components an export asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utf.h"
#include "base/system/Components.h"
#include "base/system/SystemVersion.h"
#include "export/settings/DeviceTable.h"
#include "export/settings/EncoderParams.h"
#include "export/settings/ExportComponents.h"
#include "export/settings/OutputTables.h"
#include "frame/VideoFormat.h"

namespace {

// Checks the rules that turn export settings into numbers, without encoding anything: fitting a
// format to device limits, filling encoder parameters, estimating bitrates and naming the
// components an export needs. Tests fill an LExportSettings, call the function under test and
// compare what it returned or wrote back. The component and IYUV tests also install fakes through
// setters (component service, FFmpeg encoder query, system version). They hand nullptr to the same
// setters before they end, otherwise a fake would stay in force for later tests in the same
// program.
LVideoFormat Format(int32_t w, int32_t h, double rate = 25.0) {
  LVideoFormat f;
  f.image.width = w;
  f.image.height = h;
  f.frameRate = rate;
  return f;
}

// Searches the table linearly; wrapping the id in u16string makes the comparison go by characters
// instead of pointers. An id without a row gives nullptr.
const LDeviceRow* Device(const char16_t* id) {
  for (int i = 0; i < kDeviceRowCount; ++i)
    if (std::u16string(DeviceRows()[i].id) == id) return &DeviceRows()[i];
  return nullptr;
}

TEST(DeviceFitting, FitSizeWithin) {
  struct Case {
    int32_t w, h, maxW, maxH, wantW, wantH;
    bool changed;
  };
  // The tighter side sets the scale. 1440x1080 into 1280x720 is limited by height (720/1080),
  // giving 960x720. 1366x768 is limited by width, where 768 * 1280 / 1366 = 719.6 becomes 720, and
  // 721x480 into 640 wide gives 426.07, which becomes 426. A size already inside the limits stays
  // as it is and returns false.
  const Case cases[] = {
      {1920, 1080, 1280, 720, 1280, 720, true}, {1440, 1080, 1280, 720, 960, 720, true},
      {1000, 1000, 853, 480, 480, 480, true},   {1366, 768, 1280, 720, 1280, 720, true},
      {721, 480, 640, 480, 640, 426, true},     {640, 360, 1280, 720, 640, 360, false},
  };
  for (const Case& c : cases) {
    LVideoFormat f = Format(c.w, c.h);
    EXPECT_EQ(FitSizeWithin(&f, c.maxW, c.maxH), c.changed) << c.w << "x" << c.h;
    EXPECT_EQ(f.image.width, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(f.image.height, c.wantH) << c.w << "x" << c.h;
  }
}

TEST(DeviceFitting, DeviceRowsAndProfiles) {
  LExportSettings s;
  s.devicePreset = Device(u"AppleiPhone4");
  ASSERT_NE(s.devicePreset, nullptr);
  LVideoFormat fast = Format(1920, 1080, 50.0);
  ApplyDevicePreset(&fast, &s);
  EXPECT_NEAR(fast.frameRate, 29.97003, 1e-5);
  EXPECT_TRUE(s.resize);
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  LVideoFormat slow = Format(1280, 720, 25.0);
  // The same settings object is reused, so resize is still true from the first call. The preset
  // has to clear the flag itself when the source already fits.
  ApplyDevicePreset(&slow, &s);
  EXPECT_EQ(slow.frameRate, 25.0);
  EXPECT_FALSE(s.resize);

  LExportSettings vita;
  vita.devicePreset = Device(u"SonyPSVita");
  // Starts false so that the call must switch it on. Unlike the row above, which let 25 fps
  // through, this one raises 25 fps to 30000/1001.
  vita.changeFrameRate = false;
  LVideoFormat pal = Format(720, 576, 25.0);
  ApplyDevicePreset(&pal, &vita);
  EXPECT_TRUE(vita.changeFrameRate);
  EXPECT_DOUBLE_EQ(pal.frameRate, 30000.0 / 1001.0);
  EXPECT_DOUBLE_EQ(vita.frameRate, 30000.0 / 1001.0);

  LExportSettings xvid;
  xvid.outputType = kOutputXvid;
  xvid.xvidProfile = 0;
  LVideoFormat big = Format(1920, 1080, 50.0);
  ApplyEncoderProfile(&big, &xvid);
  // The width limit of 352 decides: 1080 * 352 / 1920 = 198.
  EXPECT_EQ(xvid.width, 352);
  EXPECT_EQ(xvid.height, 198);
  EXPECT_EQ(big.frameRate, 30.0);
  xvid.xvidProfile = 7;  // no such row: nothing changes
  LVideoFormat same = Format(1920, 1080);
  ApplyEncoderProfile(&same, &xvid);
  EXPECT_EQ(same.image.width, 1920);

  s.devicePreset = Device(u"AppleiPhone3G");
  // Steps of 500 from 1000, with qualities 3 and 4 sharing the ceiling of 2500.
  const int32_t want[] = {1000, 1500, 2000, 2500, 2500};
  for (int q = 0; q <= 4; ++q) {
    s.deviceQuality.quality = q;
    EXPECT_EQ(GetDeviceBitrate(s), want[q]) << q;
  }

  char16_t out[260] = u"unchanged";
  EXPECT_TRUE(DeviceDisplayNameFromId(out, u"XboxOneX"));
  EXPECT_EQ(std::u16string(out), u"XBox One X");
  EXPECT_TRUE(DeviceIdFromDisplayName(out, u"iPad Pro 1 (9.7)"));
  EXPECT_EQ(std::u16string(out), u"AppleiPadPro1(9.7)");
  // Only the letter case differs, so the lookup is case-sensitive. The next check shows that a
  // failed lookup leaves the previous text in the buffer.
  EXPECT_FALSE(DeviceIdFromDisplayName(out, u"ipad pro 1 (9.7)"));
  EXPECT_EQ(std::u16string(out), u"AppleiPadPro1(9.7)");
}

TEST(EncoderParams, ByOutputType) {
  LExportSettings avi(kOutputAvi, nullptr);
  avi.aviFfmpegType = 2;
  avi.aviAudioBitrate = 192;
  LEncoderParams p;
  // The results follow setting * 2 / channels: 192 * 2 / 1 = 384, and 192 * 2 / 6 = 64. Zero
  // channels gives the stereo result instead of dividing by zero.
  const struct {
    uint8_t channels;
    int32_t bitrate;
  } audio[] = {{1, 384}, {2, 192}, {6, 64}, {0, 192}};
  for (const auto& a : audio) {
    avi.aviChannels = a.channels;
    ASSERT_TRUE(avi.GetCodecParams(&p));
    EXPECT_EQ(p.audioBitrate, a.bitrate) << int(a.channels);
    EXPECT_EQ(p.videoCodec, kCodecH264);
    EXPECT_EQ(p.audioCodec, kCodecMp3);
  }

  LExportSettings mp4(kOutputMp4, nullptr);
  mp4.SetDefaults();
  mp4.mp4PspMuxer = true;
  mp4.videoCodec = kCodecMpeg4;
  mp4.video.quality = 7;
  ASSERT_TRUE(mp4.GetCodecParams(&p));
  EXPECT_EQ(p.sampleRate, 24000);
  EXPECT_EQ(p.video.quality, 3);
  EXPECT_EQ(p.flag1, 1);
  EXPECT_EQ(p.channelCount, 0);
  // Only the codec changes, so the 24000 Hz belongs to MPEG-4 together with the PSP muxer. p still
  // holds 24000 from the call before, hence the 0 shows that the field is written afresh.
  mp4.videoCodec = kCodecH264;
  ASSERT_TRUE(mp4.GetCodecParams(&p));
  EXPECT_EQ(p.sampleRate, 0);

  LExportSettings swf(kOutputSwf, nullptr);
  swf.SetDefaults();
  ASSERT_TRUE(swf.GetCodecParams(&p));
  EXPECT_EQ(p.flag1 + p.flag2, 0);
  EXPECT_EQ(p.videoCodec, kCodecFlv1);

  LExportSettings bd(kOutputBluRay, nullptr);
  bd.SetDefaults();
  ASSERT_TRUE(bd.GetCodecParams(&p));
  EXPECT_EQ(p.sampleRate, 96000);
  EXPECT_EQ(p.audioCodec, kCodecBluRayLpcm);
  EXPECT_EQ(p.video.bitrate, 20000);

  // Types without codec parameters, plus 40 as a number outside the named ones used here. Each
  // must be refused instead of falling back to some default codec.
  for (LOutputType none : {LOutputType{kOutputDpg}, LOutputType{kOutputApng}, LOutputType{kOutputNone}, 40}) {
    LExportSettings s(none, nullptr);
    EXPECT_FALSE(s.GetCodecParams(&p)) << none;
    EXPECT_EQ(GetVideoCodecKind(s), 0);
  }
  EXPECT_EQ(GetVideoCodecKind(mp4), 1);
}

TEST(EncoderParams, SharedRules) {
  // Steps land on a different scale for each codec, so the results cannot be compared across
  // codecs. FLV1 gets -1 instead of a value.
  EXPECT_EQ(QualityStepToEncoderValue(kCodecH264, 9), 23);
  EXPECT_EQ(QualityStepToEncoderValue(kCodecHevc, 0), 50);
  EXPECT_EQ(QualityStepToEncoderValue(kCodecVp9, 4), 4);
  EXPECT_EQ(QualityStepToEncoderValue(kCodecVorbis, 1), 3);
  EXPECT_EQ(QualityStepToEncoderValue(kCodecFlv1, 1), -1);

  LEncoderParams p;
  p.audioCodec = kCodecMp3;
  p.sampleRate = 24000;
  EXPECT_EQ(p.GetAudioFrameSamples(), 576);
  p.sampleRate = 32000;
  EXPECT_EQ(p.GetAudioFrameSamples(), 1152);
  // sampleRate is still 32000 here, so the 160 samples come from the codec alone, while MP3 halves
  // its frame at the lower rate.
  p.audioCodec = kCodecAmrNb;
  EXPECT_EQ(p.GetAudioFrameSamples(), 160);

  int32_t bitrate = -1, maxBitrate = -1;
  EstimateVideoBitrate(kCodecVp8, 1280, 720, 3, 29.97, &bitrate, &maxBitrate);
  EXPECT_EQ(bitrate, 2999);
  // The maximum is one and a half times the bitrate, cut to a whole number: 2999 * 1.5 = 4498.5
  // becomes 4498.
  EXPECT_EQ(maxBitrate, 4498);
  EstimateVideoBitrate(kCodecVp8, 1920, 1080, 3, 25.0, &bitrate, &maxBitrate);
  EXPECT_EQ(bitrate, 4170);
  EXPECT_EQ(maxBitrate, 6255);
  // Reset to a marker value, because for H.264 the estimate must leave the output untouched.
  bitrate = maxBitrate = -1;
  EstimateVideoBitrate(kCodecH264, 1920, 1080, 3, 25.0, &bitrate, &maxBitrate);
  EXPECT_EQ(bitrate, -1);

  int32_t video = 4000;
  // A duration of zero gives the ceiling of 9000 and must not divide by zero.
  EXPECT_EQ(FitDvdVideoBitrate(0, 192, &video, 4700000000), 9000);
  EXPECT_EQ(video, 9000);
  video = 4000;
  // Two hours on 4.7e9 bytes is about 5222 kbit/s, or 5030 after 192 for the sound. The expected
  // 4889 is lower still, so some room is held back.
  EXPECT_EQ(FitDvdVideoBitrate(7200000, 192, &video, 4700000000), 4889);
  EXPECT_EQ(video, 4889);
  video = 9500;
  FitDvdVideoBitrate(7200000, 192, &video, 4700000000);
  EXPECT_EQ(video, 9000);

  LExportSettings wm;
  wm.wmVideoCodec = 2;
  EXPECT_EQ(GetWmvVideoSubtype(wm).data1, 0x3253534Du);
  EXPECT_EQ(GetWmvVideoSubtype(wm).data4[7], 0x71);
  wm.wmVideoCodec = 5;
  EXPECT_EQ(GetWmvVideoSubtype(wm), LMediaGuid{});
}

// Log of the fake service's calls. It lives outside the test because the service's function
// pointers accept only lambdas without captures. Clear it before each call under test.
std::vector<std::string> asked;

TEST(ExportComponents, NeededByTheCodecs) {
  // Every lookup fails and every install succeeds, so each needed component leaves two entries:
  // the lookup, then the install.
  static const LComponentService kNothingInstalled = {
      [](const char16_t* name, char16_t* path) {
        asked.push_back(U8(name));
        return false;
      },
      [](LProgressSink*, const char16_t* name, const char16_t* extra, char16_t* path) {
        asked.push_back("install " + U8(name) + (extra ? " as " + U8(extra) : ""));
        return true;
      }};
  SetComponentService(&kNothingInstalled);
  LExportSettings mp4(kOutputMp4, nullptr);
  mp4.SetDefaults();
  asked.clear();
  EXPECT_EQ(EnsureExportComponents(nullptr, {&mp4, kExportNeedsVideo | kExportNeedsAudio}), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"x264enc7x64", "install x264enc7x64", "aacenc3", "install aacenc3"}));
  asked.clear();
  EXPECT_EQ(EnsureExportComponents(nullptr, {&mp4, kExportNeedsVideo | kExportNeedsAudio | kExportNeedsFfmpeg}), 0);
  EXPECT_EQ(asked.at(1), "install ffmpeg23x64 as Video Component");
  // Three components with two entries each; FFmpeg comes first.
  EXPECT_EQ(asked.size(), 6u);

  // MP3 needs its encoder only when FFmpeg has none.
  LExportSettings swf(kOutputSwf, nullptr);
  swf.SetDefaults();
  asked.clear();
  EXPECT_EQ(EnsureExportComponents(nullptr, {&swf, kExportNeedsAudio}), 0);
  EXPECT_EQ(asked.at(0), "mp3el2");
  SetFfmpegEncoderQuery([](int32_t id) { return id == kCodecMp3; });
  asked.clear();
  EXPECT_EQ(EnsureExportComponents(nullptr, {&swf, kExportNeedsAudio}), 0);
  // Not even a lookup may happen once FFmpeg reports an MP3 encoder.
  EXPECT_TRUE(asked.empty());
  SetFfmpegEncoderQuery(nullptr);

  static const LComponentService kInstallFails = {
      [](const char16_t*, char16_t*) { return false; },
      [](LProgressSink*, const char16_t*, const char16_t*, char16_t*) { return false; }};
  SetComponentService(&kInstallFails);
  EXPECT_EQ(EnsureExportComponents(nullptr, {&mp4, kExportNeedsVideo}), 2);
  // Install would still fail here, so the 0 shows that nothing is requested when no need is
  // flagged.
  EXPECT_EQ(EnsureExportComponents(nullptr, {&mp4, 0}), 0);
  LExportSettings none(kOutputNone, nullptr);
  EXPECT_EQ(EnsureExportComponents(nullptr, {&none, kExportNeedsVideo}), 0);
  SetComponentService(nullptr);
}

}  // namespace

namespace {

TEST(ExportComponents, IyuvLimitOnlyOnTheOldestSystems) {
  LExportSettings s(kOutputAvi, nullptr);
  s.aviType = 1;
  CopySettingsText(s.aviEncoderMoniker, u"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\iyuv");
  s.width = 720;
  s.height = 480;
  // Filled beforehand so that the next check can see a passing call empty the message.
  char16_t message[260] = u"stale";
  EXPECT_TRUE(CheckIyuvLimit(s, message));
  EXPECT_EQ(message[0], 0);
  // Version 5.1 is Windows XP. The same 720x480 that passed above is now refused, while 640x480
  // still passes.
  const LSystemVersion xp = {5, 1, 2600, 3, u"", u"", false};
  SetSystemVersionForTesting(&xp);
  EXPECT_FALSE(CheckIyuvLimit(s, message));
  EXPECT_EQ(std::u16string(message).substr(0, 31), u"The maximum resolution supporte");
  s.width = 640;
  EXPECT_TRUE(CheckIyuvLimit(s, message));
  s.width = 720;
  CopySettingsText(s.aviEncoderMoniker, u"IYUV");  // the name is matched with its case
  EXPECT_TRUE(CheckIyuvLimit(s, message));
  SetSystemVersionForTesting(nullptr);
}

}  // namespace
