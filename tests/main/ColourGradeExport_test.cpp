// Colour grades in the running program: a clip carrying Levels and Liquid
// Resize is saved in a ".kqj" project, loaded again and exported at the
// size the effects give the clip; ffprobe reads the width and the decoded
// pictures show the graded red.
#include <cstdio>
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

// Sends a flat-coloured clip with two effects through project text and back, then queues the
// loaded copy, so the exported pixels depend on what was saved. The first exported frame is
// averaged per channel, which suits a source of one colour.
class ColourGradeExportTest : public ProgramExportFixture {};

// Collects the command's standard output; a pipe that cannot open gives an empty string, and the
// exit status is ignored, so failures surface in the caller's comparison.
std::string Probe(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST_F(ColourGradeExportTest, LevelsAndLiquidResizeReachTheExportedFile) {
  LProject project;
  SetPath(project.projectPath, out_.Path("grade.kqj"));
  const std::string flat = out_.Native("flat.mov");
  // Lossless 4:4:4 video keeps compression from shifting the source colour before grading.
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=0x406080:size=320x240:rate=25:duration=1 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=1 -ac 2 -c:v libx264 -preset ultrafast "
                        "-pix_fmt yuv444p -qp 0 -c:a pcm_s16le '" + flat + "'"));
  LVideoClip* clip = Import(project, flat);
  ASSERT_NE(clip, nullptr);
  LTrackClip* onTrack = PlaceOnVideoTrack(project, *clip);
  ASSERT_NE(onTrack, nullptr);
  LEffect* levels = CreateEffect(kEffectTypeLevels);
  LEffect* resize = CreateEffect(kEffectTypeLiquidResize);
  ASSERT_TRUE(levels && resize) << "the effect classes are registered at start-up";
  levels->ReadParams("rh=128");
  // %3D is an escaped equals sign, keeping value=50 together as the value of width2.
  resize->ReadParams("width2=value%3D50");
  onTrack->AppendEffect(levels);
  onTrack->AppendEffect(resize);
  LStringA text;
  ASSERT_TRUE(WriteProjectText(project, &text, true));
  ASSERT_TRUE(SaveProjectText(project.projectPath, text));

  LProject loaded;
  LoadProject(out_.Native("grade.kqj"), &loaded);
  // A fatal assertion inside a helper leaves only that helper, so the test must stop here itself.
  ASSERT_FALSE(HasFatalFailure());
  int32_t w = kWidth, h = kHeight;
  resize->AdjustOutputSize(&w, &h);
  ASSERT_EQ(w, 160);
  const std::string file = out_.Native("grade.mp4");
  ASSERT_NE(Queue(loaded, file, kRate, w, h), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();

  EXPECT_EQ(Probe("ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 '" + file + "'"),
            "160\n");
  const std::string got = out_.Native("got.rgb");
  ASSERT_TRUE(RunFfmpeg("-i '" + file + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + got + "'"));
  const std::string pixels = ReadBytes(got);
  // One rgb24 frame of 160 by 240 is 115200 bytes, so the loop's steps of three stay in bounds.
  ASSERT_EQ(pixels.size(), size_t(160) * 240 * 3);
  double red = 0, green = 0;
  // The cast matters where char is signed: bytes from 128 up would otherwise add negative values,
  // and the expected red is 127.5.
  for (size_t i = 0; i < pixels.size(); i += 3) red += uint8_t(pixels[i]), green += uint8_t(pixels[i + 1]);
  red /= 160.0 * 240, green /= 160.0 * 240;
  EXPECT_NEAR(red, 64 * 255 / 128.0, 4);  // 0x40 stretched by the red input high of 128
  EXPECT_NEAR(green, 0x60, 4);
}

}  // namespace
