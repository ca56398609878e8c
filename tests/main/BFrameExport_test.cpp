// End to end through the program's start-up registrations: a clip from an
// MP4 that ffmpeg writes with H.264 B-frames and AAC (so with edit lists) is
// imported, saved in a ".kqj" project, opened, loaded and exported to MP4
// through the queue. Output frame n is the source's frame n as ffmpeg
// decodes it, and the sound starts where ffmpeg places the source's.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "project/clips/SoundClip.h"
#include "project/file/ProjectFileWriter.h"

namespace {

using namespace program_test;

class BFrameExport : public ProgramExportFixture {};

// The clip, made once per process beside the world's media: the test
// picture and a rising tone (only one shift of it fits itself).
const std::string& BFrameClip() {
  static const std::string path = [] {
    std::string file = World().folder.Native("bframes.mp4");
    bool made = RunFfmpeg("-f lavfi -i testsrc=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                          ":rate=25:duration=2 -f lavfi -i 'aevalsrc=exprs=0.5*sin(2*PI*(200+300*t)*t):s=48000:d=2' "
                          "-ac 2 -c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k '" +
                          file + "'");
    return made ? file : std::string();
  }();
  return path;
}

// ffmpeg's decode of a file's sound as 48 kHz stereo floats.
std::vector<float> DecodeSound(const std::string& file) {
  std::string raw = file + ".f32";
  std::string command = "ffmpeg -nostdin -v error -y -i '" + file + "' -map 0:a:0 -ac 2 -ar 48000 -f f32le '" + raw + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(raw, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> values(all.size() / sizeof(float));
  std::memcpy(values.data(), all.data(), values.size() * sizeof(float));
  return values;
}

TEST_F(BFrameExport, AnH264ClipWithBFramesExportsFrameForFrameWithItsSound) {
  // ffmpeg's MP4 of H.264 with B-frames and AAC carries edit lists: the
  // pictures start two frames into the media and the sound after the AAC
  // priming. The clip starts where ffmpeg starts it, so output frame n is
  // source frame n and the sound starts with the picture.
  ASSERT_FALSE(BFrameClip().empty()) << "ffmpeg could not make the clip";
  LProject project;
  {
    LProject made;
    std::u16string path = World().folder.Path("bframes.kqj");
    SetPath(made.projectPath, path);
    LVideoClip* clip = Import(made, BFrameClip());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetLength(), kClipMs);
    LSequence& s = *made.GetCurrentSequence();
    ASSERT_NE(s.AddClipToTrack(&made, *clip, TrackOf(s, kTrackVideo), 0), 0);
    LClip* sound = made.FindMediaClip(clip->GetLinkedClip());
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(s.AddClipToTrack(&made, *sound, TrackOf(s, kTrackAudio), 0), 0);
    s.UpdateLength(false);
    LStringA text;
    WriteProjectText(made, &text, true);
    ASSERT_TRUE(SaveProjectText(path.c_str(), text));
  }
  LoadProject(World().folder.Native("bframes.kqj"), &project);
  ASSERT_FALSE(HasFatalFailure());

  const std::string file = out_.Native("bframes.mp4");
  ASSERT_NE(Queue(project, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();

  const std::vector<std::string> source = DecodePictures(BFrameClip()), output = DecodePictures(file);
  ASSERT_EQ(source.size(), 50u);
  ASSERT_EQ(output.size(), source.size());
  for (size_t n : {size_t{0}, size_t{1}, size_t{2}, source.size() / 2, source.size() - 1}) {
    EXPECT_GE(Psnr(output[n], source[n]), 35.0) << "output frame " << n;
    // The test picture changes every frame: a frame late or early shows.
    if (n > 0) {
      EXPECT_LT(Psnr(output[n], source[n - 1]), Psnr(output[n], source[n])) << "output frame " << n;
    }
  }

  // Where the source's sound (as ffmpeg places it; a rising tone, so that
  // only one shift fits) starts in the output: the shift at which the two
  // agree best, within 1 ms of none.
  const std::vector<float> ours = DecodeSound(file), reference = DecodeSound(BFrameClip());
  ASSERT_GT(ours.size(), 48000u);
  ASSERT_GT(reference.size(), 48000u);
  int64_t bestShift = 0;
  double best = 1e30;
  for (int64_t shift = -2400; shift <= 2400; ++shift) {
    double error = 0;
    for (int64_t i = 4800; i < 4800 + 2048; ++i) error += std::fabs(ours[size_t(i + shift) * 2] - reference[size_t(i) * 2]);
    if (error < best) best = error, bestShift = shift;
  }
  EXPECT_LE(std::llabs(bestShift), 48) << "the sound is " << bestShift << " samples off";
  EXPECT_LT(best / 2048, 0.01);
  // The sound is never cut short.
  EXPECT_GE(ours.size() + 2 * 1024 * 2, reference.size());
}

}  // namespace
