// Video effects in the running program: a clip carrying Flip, Crop to
// Aspect Ratio 1:1 and Color Lookup Table is saved in a ".kqj" project,
// loaded again and exported through the queue. ffmpeg's hflip, vflip, crop,
// lut1d and pad on the same source judge the file's pictures.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "effects/EffectTypes.h"
#include "project/EffectFactory.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/TrackClip.h"

namespace {

using namespace program_test;

class VideoEffectsExportTest : public ProgramExportFixture {};

TEST_F(VideoEffectsExportTest, FlipCropToSquareAndALookupTableReachTheExportedFile) {
  const std::string cube = out_.Native("invert.cube");
  WriteBytes(cube, "TITLE \"invert\"\nLUT_1D_SIZE 2\n1 1 1\n0 0 0\n");

  LProject project;
  SetPath(project.projectPath, out_.Path("fx.kqj"));
  // A soft picture: hard colour edges would measure the encoder's chroma
  // subsampling rather than the effects.
  const std::string soft = out_.Native("soft.mov");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=2 -vf gblur=sigma=3 -ac 2 -c:v libx264 "
                        "-preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le '" + soft + "'"));
  LVideoClip* clip = Import(project, soft);
  ASSERT_NE(clip, nullptr);
  LTrackClip* onTrack = PlaceOnVideoTrack(project, *clip);
  ASSERT_NE(onTrack, nullptr);
  LEffect* flip = CreateEffect(kEffectTypeFlip);
  LEffect* square = CreateEffect(kEffectTypeCropToAspect);
  LEffect* lut = CreateEffect(kEffectTypeColorLookupTable);
  ASSERT_TRUE(flip && square && lut) << "the effect classes are registered at start-up";
  flip->ReadParams("horzflip=value%3D1&vertflip=value%3D1");
  square->ReadParams("aspectrationum=1&aspectratioden=1");
  const std::string lutText = "value=1&path=" + cube + "&etime=0";
  lut->ReadParams(lutText.c_str());
  ASSERT_TRUE(lut->IsActive());
  onTrack->AppendEffect(flip);
  onTrack->AppendEffect(square);
  onTrack->AppendEffect(lut);
  LStringA text;
  ASSERT_TRUE(WriteProjectText(project, &text, true));
  ASSERT_TRUE(SaveProjectText(project.projectPath, text));

  LProject loaded;
  LoadProject(out_.Native("fx.kqj"), &loaded);
  ASSERT_FALSE(HasFatalFailure());
  const std::string file = out_.Native("fx.mp4");
  ASSERT_NE(Queue(loaded, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();

  const std::string got = out_.Native("got.rgb"), want = out_.Native("want.rgb");
  ASSERT_TRUE(RunFfmpeg("-i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + got + "'"));
  ASSERT_TRUE(RunFfmpeg("-i '" + soft + "' -vf 'hflip,vflip,crop=240:240:40:0,format=rgb24,lut1d=file=" +
                        cube + ",pad=320:240:40:0:black' -f rawvideo -pix_fmt rgb24 '" + want + "'"));
  const std::string a = ReadBytes(got), b = ReadBytes(want);
  const size_t frameBytes = size_t(kWidth) * kHeight * 3;
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 0u);
  for (size_t n = 0; n < a.size() / frameBytes; ++n) {
    double sum = 0;
    for (size_t i = n * frameBytes; i < (n + 1) * frameBytes; ++i) {
      const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
      sum += d * d;
    }
    const double psnr = sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(frameBytes) / sum);
    EXPECT_GE(psnr, 30.0) << "frame " << n;
  }
}

}  // namespace
