// Particles and masks in the running program: a clip carrying Snow and a
// Circular Mask with Blur is saved in a ".kqj" project, loaded again and
// exported through the queue; the frame at 2 s of a render started there
// equals the one reached by playing from 0, and the exported file shows it.
#include <string>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "base/threads/SilentProgressSink.h"
#include "project/EffectFactory.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/TrackClip.h"
#include "render/SequenceFrameSource.h"

namespace {

using namespace program_test;

class ParticleMaskExportTest : public ProgramExportFixture {
 protected:
  // The sequence's frame at 2 s as RGB rows, after seeking there or after
  // playing every frame before it.
  static std::string FrameAtTwoSeconds(LProject& project, bool seek) {
    LVideoFormat format;
    format.image.Set(kPixelBgra32, kWidth, kHeight);
    format.frameRate = kRate;
    LFrameSourcePtr source(
        new LSequenceFrameSource(*project.GetCurrentSequence(), project, format, LSequenceSourceOptions()));
    LSilentProgressSink sink;
    if (seek) source->Seek(2000);
    LVideoFrame frame;
    do {
      if (!source->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
    } while (frame.time < 2000);
    std::string rgb;
    const uint8_t* bits = frame.buffer.GetBits();
    for (int32_t y = 0; y < frame.buffer.height; ++y)
      for (int32_t x = 0; x < frame.buffer.width; ++x) {
        const uint8_t* p = bits + y * frame.buffer.stride0 + x * 4;
        rgb += char(p[2]);
        rgb += char(p[1]);
        rgb += char(p[0]);
      }
    return rgb;
  }
};

TEST_F(ParticleMaskExportTest, SnowAndAMaskedBlurReachTheExportedFile) {
  LProject project;
  SetPath(project.projectPath, out_.Path("fx.kqj"));
  const std::string movie = out_.Native("src.mov");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=3 -ac 2 -c:v libx264 "
                        "-preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le '" + movie + "'"));
  LVideoClip* clip = Import(project, movie);
  ASSERT_NE(clip, nullptr);
  LTrackClip* onTrack = PlaceOnVideoTrack(project, *clip);
  ASSERT_NE(onTrack, nullptr);
  LEffect* snow = CreateEffect(84);
  LEffect* circle = CreateEffect(110);
  LEffect* blur = CreateEffect(59);
  ASSERT_TRUE(snow && circle && blur);
  blur->ReadParams("value=0.6");
  onTrack->AppendEffect(snow);
  onTrack->AppendEffect(circle);
  onTrack->AppendEffect(blur);
  LStringA text;
  ASSERT_TRUE(WriteProjectText(project, &text, true));
  ASSERT_TRUE(SaveProjectText(project.projectPath, text));

  LProject loaded;
  LoadProject(out_.Native("fx.kqj"), &loaded);
  ASSERT_FALSE(HasFatalFailure());
  const std::string sought = FrameAtTwoSeconds(loaded, true);
  const std::string played = FrameAtTwoSeconds(loaded, false);
  ASSERT_FALSE(sought.empty());
  EXPECT_TRUE(sought == played) << "the frame at 2 s depends on its time alone";

  const std::string file = out_.Native("fx.mp4");
  ASSERT_NE(Queue(loaded, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();
  std::vector<std::string> frames = DecodePictures(file);
  ASSERT_GT(frames.size(), 50u);
  EXPECT_GE(Psnr(frames[50], sought), 30.0);
  // The unprocessed source differs: snow and blur are in the file.
  const std::string plain = out_.Native("plain.rgb");
  ASSERT_TRUE(RunFfmpeg("-i '" + movie + "' -vf 'select=eq(n\\,50)' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                        plain + "'"));
  EXPECT_LT(Psnr(ReadBytes(plain), sought), Psnr(frames[50], sought));
}

}  // namespace
