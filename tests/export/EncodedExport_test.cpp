// Whole exports through the encoder programs and the own containers, judged
// by ffprobe and ffmpeg: the pictures and the tone must come back.
#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/mux/EncodedFileWriter.h"
#include "export/settings/OutputType.h"

namespace {

// Writes two-second exports through the encoder programs and checks the finished files with
// ffprobe and ffmpeg. A test takes its settings from ExportOf, adjusts the codec and calls
// ExportTwoSeconds, which feeds generated pictures and sine samples to an LEncodedFileWriter over
// an LFileOutput and commits the output when the writer returns 0. The file is then probed for its
// stream facts and decoded once to look for errors; the parameterised test also compares the
// decoded tone with a fresh sine. The encoder program folder is set only while an
// EncoderProgramsHere lives, so one must exist before the export starts.
LExportSettings ExportOf(LOutputType type) {
  LExportSettings s;
  s.outputType = type;
  s.SetDefaults();
  // Set after SetDefaults so that the defaults cannot overwrite these choices.
  s.videoCodec = kCodecH264;
  s.audioCodec = kCodecAac;
  s.frameRate = 30.0;
  return s;
}

// 2 s of 640 x 360 at 30 fps with a 48 kHz stereo tone; the writer's result.
int32_t ExportTwoSeconds(const LExportSettings& settings, const std::u16string& path, bool withAudio = true) {
  LFileOutput output;
  EXPECT_TRUE(output.Open(path.c_str()));
  // Declared outside the block so that the writer is destroyed before the output it points to is
  // committed.
  int32_t result;
  {
    LEncodedFileWriter writer(settings, &output);
    LImageFormat picture(kPixelI420, 640, 360);
    EXPECT_GE(writer.OpenVideo(&picture), 0);
    if (withAudio) EXPECT_GE(writer.OpenAudio(48000, 2, 128), 0);
    std::vector<float> tone = MakeSine(48000, 2, 96000);
    for (int32_t i = 0; i < 60; ++i) {
      LVideoFrame frame;
      // Integer division rounds the stamps down: picture 1 is at 33 ms, picture 2 at 66 ms and
      // picture 59 at 1966 ms.
      MakeTestFrame(&frame, 640, 360, i * 1000 / 30, i);
      EXPECT_TRUE(writer.WriteFrame(frame));
      // 1600 frames at 48 kHz last 1/30 s, the time of one picture. The offset is doubled because
      // the samples are interleaved stereo, and 60 steps use up the 96000 frames exactly.
      if (withAudio) EXPECT_TRUE(writer.WriteSamples(tone.data() + i * 1600 * 2, 1600));
    }
    result = writer.Finish();
  }
  if (result == 0) EXPECT_TRUE(output.Commit());
  return result;
}

struct LExportCase {
  LOutputType type;
  int32_t audioCodec;
  // Searched for as one unbroken piece of ffprobe's output, so its lines must stand in the order
  // in which ffprobe prints them.
  const char* audioProbe;
  double minSnr;  // the tone back from the decoder, dB
};

class EncodedExport : public ::testing::TestWithParam<LExportCase> {
 protected:
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
};

TEST_P(EncodedExport, PicturesAndToneComeBack) {
  LExportCase c = GetParam();
  std::string file = folder_.Native(c.type == kOutputMp4 ? "out.mp4" : "out.mov");
  LExportSettings settings = ExportOf(c.type);
  settings.audioCodec = c.audioCodec;
  ASSERT_EQ(ExportTwoSeconds(settings, U16(file)), 0);

  std::string video = RunFfprobe(
      "-select_streams v:0 -count_packets -show_entries stream=codec_name,pix_fmt,width,height,nb_read_packets "
      "-of default=nw=1",
      file);
  EXPECT_NE(video.find("codec_name=h264"), std::string::npos) << video;
  EXPECT_NE(video.find("pix_fmt=yuv420p"), std::string::npos) << video;
  EXPECT_NE(video.find("width=640\nheight=360"), std::string::npos) << video;
  EXPECT_NE(video.find("nb_read_packets=60"), std::string::npos) << video;
  std::string audio = RunFfprobe(
      "-select_streams a:0 -show_entries stream=codec_name,profile,sample_rate,channels -of default=nw=1", file);
  EXPECT_NE(audio.find(c.audioProbe), std::string::npos) << audio;
  std::string duration = RunFfprobe("-show_entries format=duration -of csv=p=0", file);
  // The tolerance is just over one picture's time at 30 fps, 0.0333 s.
  EXPECT_NEAR(std::stod(duration), 2.0, 0.034) << duration;

  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null -"), "");
  std::vector<float> decoded = DecodeAudio(file, 48000);
  // One channel is enough, because DecodeAudio keeps only the first. BestSnr finds the encoder
  // delay itself, so the reference starts at frame 0.
  std::vector<float> reference = MakeSine(48000, 1, 96000);
  EXPECT_GE(BestSnr(decoded, reference), c.minSnr);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, EncodedExport,
    ::testing::Values(LExportCase{kOutputMp4, kCodecAac, "codec_name=aac\nprofile=LC\nsample_rate=48000\nchannels=2", 30},
                      LExportCase{kOutputMov, kCodecAac, "codec_name=aac\nprofile=LC\nsample_rate=48000\nchannels=2", 30},
                      // MP3 without the bit reservoir shapes its noise rather than minimising it.
                      LExportCase{kOutputMp4, kCodecMp3, "codec_name=mp3\nprofile=unknown\nsample_rate=48000\nchannels=2", 20}),
    [](const ::testing::TestParamInfo<LExportCase>& info) {
      return std::string(info.param.type == kOutputMp4 ? "Mp4" : "Mov") +
             (info.param.audioCodec == kCodecMp3 ? "Mp3" : "Aac");
    });

}  // namespace

namespace {

TEST(EncodedExportHevc, Mp4WithTheH265EncoderProgram) {
  EncoderProgramsHere programs;
  ScratchFolder folder;
  LExportSettings settings = ExportOf(kOutputMp4);
  settings.videoCodec = kCodecHevc;
  std::string file = folder.Native("hevc.mp4");
  ASSERT_EQ(ExportTwoSeconds(settings, U16(file), false), 0);
  std::string video = RunFfprobe(
      "-select_streams v:0 -count_packets -show_entries stream=codec_name,codec_tag_string,profile,nb_read_packets "
      "-of default=nw=1",
      file);
  // Compared as a whole, so an extra line or another field order fails too.
  EXPECT_EQ(video, "codec_name=hevc\nprofile=Main\ncodec_tag_string=hvc1\nnb_read_packets=60\n");
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null -"), "");
}

}  // namespace
