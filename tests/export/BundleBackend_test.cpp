// The encoder bundle served by the export pipeline: an MP4 made through the
// bundle's sinks by the encoder programs and the own writer, judged by
// ffprobe; a missing H.264 encoder gives the component failure kind.
#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "audio/EncoderBundle.h"
#include "export/mux/BundleBackend.h"
#include "frame/FrameSource.h"

namespace {

LBundleSettings Mp4Bundle() {
  LBundleSettings s;
  s.usable = true;
  s.outputType = 4;
  s.videoCodec = kVideoCodecH264;
  s.audioCodec = kAudioCodecAac;
  s.qualityBitrate = true;
  s.qualityIndex = 3;
  return s;
}

class BundleBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallExportBundleBackend(); }
  void TearDown() override { SetEncoderBundleBackend(nullptr); }
  ScratchFolder folder_;
};

TEST_F(BundleBackendTest, SinksWriteAnMp4ThroughTheEncoderPrograms) {
  EncoderProgramsHere programs;
  std::string file = folder_.Native("bundle.mp4");
  {
    LEncoderBundleRef bundle;
    CreateEncoderBundle(&bundle, Mp4Bundle(), true, U16(file).c_str());
    ASSERT_EQ(bundle->WriterKind(), 1);
    LVideoFormat format;
    format.image = LImageFormat(kPixelI420, 320, 180);
    format.frameRate = 25;
    LFrameSinkRef video;
    CreateVideoSink(&video, bundle, format);
    ASSERT_FALSE(video->IsNull());
    LAudioSinkRef audio;
    CreateAudioSink(&audio, bundle, 48000, 2);
    ASSERT_EQ(audio->sampleRate, 48000);
    std::vector<float> tone = MakeSine(48000, 2, 48000);
    for (int32_t i = 0; i < 25; ++i) {
      LVideoFrame frame;
      MakeTestFrame(&frame, 320, 180, i * 40, i);
      ASSERT_TRUE(video->PutFrame(frame));
      audio->Write(tone.data() + i * 1920 * 2, 1920);
    }
  }
  std::string probe = RunFfprobe(
      "-count_packets -show_entries stream=codec_name,nb_read_packets -of default=nw=1", file);
  // The audio is cut to the movie's length (the video's second) by its edit list.
  EXPECT_EQ(probe.rfind("codec_name=h264\nnb_read_packets=25\ncodec_name=aac\nnb_read_packets=4", 0), 0u) << probe;
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null -"), "");
}

TEST_F(BundleBackendTest, AMissingH264EncoderGivesTheComponentFailure) {
  EncoderProgramsHere programs(folder_.Native());  // no programs there
  LEncoderBundleRef bundle;
  CreateEncoderBundle(&bundle, Mp4Bundle(), true, U16(folder_.Native("none.mp4")).c_str());
  LVideoFormat format;
  format.image = LImageFormat(kPixelI420, 320, 180);
  LFrameSinkRef video;
  CreateVideoSink(&video, bundle, format);
  EXPECT_EQ(video->nullKind, kFrameNullEncoder);
}

}  // namespace
