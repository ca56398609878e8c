// The FFmpeg writer's 360-degree MP4: the spherical mapping and, when
// stereo, the over-and-under layout, as ffprobe reads them.
#include <string>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/mux/FfmpegWriter.h"
#include "export/settings/CodecNames.h"
#include "frame/VideoFrame.h"

namespace {

// A 360-degree MP4 that the FFmpeg writer serves (MPEG-4 Part 2) carries the
// spherical mapping, and the over-and-under layout when stereo.
TEST(FfmpegSpherical, A360DegreeMp4CarriesItsMappingAndStereoLayout) {
  EncoderProgramsHere programs;
  ScratchFolder folder;
  for (uint8_t stereo : {uint8_t(0), uint8_t(1)}) {
    LExportSettings s(kOutputMp4, nullptr);
    s.SetDefaults();
    s.videoCodec = kCodecMpeg4;
    s.audioCodec = kCodecAc3;
    s.sphericalVideo = true;
    s.stereoLayout = stereo;
    const std::string file = folder.Native(stereo ? "stereo.mp4" : "mono.mp4");
    LFfmpegWriter writer(s);
    ASSERT_TRUE(writer.SetOutputFile(U16(file).c_str()));
    LVideoFormat format;
    format.image.Set(kPixelI420, 320, 160);
    format.frameRate = 25.0;
    LVideoFormat accepted;
    ASSERT_TRUE(writer.OpenVideo(format, &accepted));
    ASSERT_TRUE(writer.WriteHeader());
    for (int32_t n = 0; n < 3; ++n) {
      LVideoFrame frame;
      MakeTestFrame(&frame, accepted.image.width, accepted.image.height, n * 40, n);
      ASSERT_TRUE(writer.WriteVideoFrame(frame));
    }
    ASSERT_EQ(writer.Finish(false), 0);
    const std::string side = RunFfprobe("-select_streams v -show_entries stream_side_data -of flat", file);
    EXPECT_NE(side.find("Spherical Mapping"), std::string::npos) << side;
    EXPECT_NE(side.find("equirectangular"), std::string::npos) << side;
    EXPECT_EQ(side.find("top and bottom") != std::string::npos, stereo != 0) << side;
  }
}

}  // namespace
