// The FFmpeg writer's encoder parameters by output type: the codecs, rates
// and sizes each type fixes, the preset tables, and indexes from settings
// held to their tables.
#include <gtest/gtest.h>

#include "export/mux/FfmpegWriterSetup.h"

namespace {

// Checks how export settings become encoder parameters, with no file written and no encoder
// opened. Params is the path for settings that must be accepted; it uses EXPECT because ASSERT
// cannot be used in a function that returns a value, so a refusal is reported and the test goes
// on. Most tests change one setting and convert again, and settings that must be refused call the
// setup function directly.
LFFmpegEncoderParams Params(const LExportSettings& s) {
  LFFmpegEncoderParams p;
  EXPECT_TRUE(SetUpFfmpegEncoderParams(s, &p));
  return p;
}

TEST(FfmpegWriterSetup, TypesFixTheirCodecsRatesAndSizes) {
  LExportSettings dv(kOutputDv, nullptr);
  dv.dvPal = true;
  LFFmpegEncoderParams p = Params(dv);
  EXPECT_EQ(p.videoCodec, kCodecDv);
  EXPECT_EQ(p.audioCodec, kCodecPcmS16le);
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 576);
  EXPECT_EQ(p.sampleRate, 48000);
  EXPECT_EQ(p.channels, 2);
  dv.dvPal = false;
  EXPECT_EQ(Params(dv).height, 480);

  LExportSettings webm(kOutputWebm, nullptr);
  // H.264 does not belong in WebM, so the request is replaced by VP9, while VP8 below is kept.
  webm.videoCodec = kCodecH264;
  p = Params(webm);
  EXPECT_EQ(p.videoCodec, kCodecVp9);
  EXPECT_EQ(p.audioCodec, kCodecVorbis);
  EXPECT_EQ(p.sampleRate, 44100);
  webm.videoCodec = kCodecVp8;
  p = Params(webm);
  EXPECT_EQ(p.videoCodec, kCodecVp8);
  EXPECT_TRUE(p.forceQuality) << "VP8 by quality takes the raw step";

  LExportSettings dvd(kOutputDvd, nullptr);
  // 64 is below what the type allows and is raised to 96.
  dvd.vobAudioBitrate = 64;
  p = Params(dvd);
  EXPECT_EQ(p.audioCodec, kCodecAc3);
  EXPECT_EQ(p.audioBitrate, 96);
  EXPECT_EQ(p.sampleRate, 48000);

  LExportSettings avi(kOutputAvi, nullptr);
  avi.aviType = 1;
  LFFmpegEncoderParams refused;
  EXPECT_FALSE(SetUpFfmpegEncoderParams(avi, &refused)) << "a system compressor is not the FFmpeg writer's";
  avi.aviType = 0;
  avi.aviFfmpegType = 1;
  EXPECT_EQ(Params(avi).videoCodec, kCodecHuffYuv);
  EXPECT_EQ(Params(avi).audioCodec, kCodecMp3);
}

TEST(FfmpegWriterSetup, PresetsAndIndexesAreHeldToTheirTables) {
  LExportSettings xvid(kOutputXvid, nullptr);
  xvid.xvidProfile = 2;
  LFFmpegEncoderParams p = Params(xvid);
  EXPECT_EQ(p.videoCodec, kCodecMpeg4);
  EXPECT_EQ(p.videoBitrate, 9708);
  EXPECT_EQ(p.maxVideoBitrate, 16000);
  // Past the end of the table, so the last profile is used; the -3 below takes the first in the
  // same way.
  xvid.xvidProfile = 40;
  EXPECT_EQ(Params(xvid).videoBitrate, 20480);
  LExportSettings divx(kOutputDivx, nullptr);
  divx.divxProfile = -3;
  EXPECT_EQ(Params(divx).videoBitrate, 600);

  LExportSettings mkv(kOutputMkv, nullptr);
  mkv.audioCodec = kCodecAac;  // no quality scale of its own
  mkv.audio.useQualityScale = true;
  // The table has steps 0 to 4. Step 9 is held to 4 and gives 320, step -2 is held to 0 and gives
  // 64.
  const std::pair<int32_t, int32_t> steps[] = {{0, 64}, {3, 192}, {4, 320}, {9, 320}, {-2, 64}};
  for (auto [step, kbps] : steps) {
    mkv.audio.quality = step;
    EXPECT_EQ(Params(mkv).audioBitrate, kbps) << step;
  }
}

}  // namespace
