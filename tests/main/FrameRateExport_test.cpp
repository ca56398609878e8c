// Clips at 30 or 29.97 frames a second, whose frame times fall between
// whole milliseconds, exported through the queue at their own rate: alone,
// and cross-faded into one another. Outside the fade, output frame n is the
// clip's frame n - (the clip's start), as ffmpeg decodes both.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/Transition.h"

namespace {

using namespace program_test;

struct RateCase {
  const char* name;
  const char* rate;  // as ffmpeg takes it
  double value;
  int64_t num, den;  // value = num / den
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

// The presentation times of a file's pictures in its video time base, in
// order, with that base (num / den seconds).
std::vector<int64_t> PictureTimes(const std::string& file, int64_t* num, int64_t* den) {
  const std::string listing = file + ".times";
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries stream=time_base:packet=pts "
                              "-of default=nw=1 '" + file + "' > '" + listing + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(listing);
  std::vector<int64_t> times;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("pts=", 0) == 0) times.push_back(std::stoll(line.substr(4)));
    long long n = 0, d = 0;
    if (std::sscanf(line.c_str(), "time_base=%lld/%lld", &n, &d) == 2) *num = n, *den = d;
  }
  std::sort(times.begin(), times.end());
  return times;
}

class FrameRateExport : public ProgramExportFixture, public ::testing::WithParamInterface<RateCase> {
 protected:
  // H.264 with B-frames and AAC in MP4, as ffmpeg writes it: the picture
  // times need the edit list and the composition offsets.
  std::string MakeClip(const std::string& name, const char* picture) {
    const RateCase& c = GetParam();
    std::string file = World().folder.Native(name + "-" + c.name + ".mp4");
    bool made = RunFfmpeg("-f lavfi -i " + std::string(picture) + "=size=" + std::to_string(kWidth) + "x" +
                          std::to_string(kHeight) + ":rate=" + c.rate +
                          ":duration=2 -f lavfi -i sine=sample_rate=48000:duration=2 -ac 2 -c:a aac "
                          "-c:v libx264 -preset veryfast -bf 3 -pix_fmt yuv420p '" + file + "'");
    return made ? file : std::string();
  }

  // The output frames in [from, to) that are not the source's frame
  // n - shift: each must look more like that frame than like either
  // neighbour (the test pictures change every frame).
  static std::string Misplaced(const std::vector<std::string>& output, const std::vector<std::string>& source,
                               size_t from, size_t to, size_t shift) {
    std::string wrong;
    for (size_t n = from; n < to && n < output.size() && n - shift < source.size(); ++n) {
      const size_t k = n - shift;
      const double same = Psnr(output[n], source[k]);
      bool neighbour = (k > 0 && Psnr(output[n], source[k - 1]) >= same) ||
                       (k + 1 < source.size() && Psnr(output[n], source[k + 1]) >= same);
      if (same < 30.0 || neighbour) wrong += " " + std::to_string(n);
    }
    return wrong;
  }
};

TEST_P(FrameRateExport, OutputFramesAreTheClipsFrames) {
  const RateCase& c = GetParam();
  const std::string first = MakeClip("rate-a", "testsrc2"), second = MakeClip("rate-b", "testsrc");
  ASSERT_FALSE(first.empty() || second.empty()) << "ffmpeg could not make the clips";
  const std::vector<std::string> a = DecodePictures(first), b = DecodePictures(second);
  ASSERT_GE(a.size(), 59u);
  ASSERT_EQ(a.size(), b.size());

  for (bool fade : {false, true}) {
    SCOPED_TRACE(fade ? "cross-faded" : "alone");
    LProject project;
    LSequence& s = *project.GetCurrentSequence();
    const LHandle track = TrackOf(s, kTrackVideo);
    const LHandle soundTrack = TrackOf(s, kTrackAudio);
    LVideoClip* clipA = Import(project, first);
    ASSERT_NE(clipA, nullptr);
    const LHandle placedA = s.AddClipToTrack(&project, *clipA, track, 0);
    ASSERT_NE(placedA, 0);
    ASSERT_NE(s.AddClipToTrack(&project, *project.FindMediaClip(clipA->GetLinkedClip()), soundTrack, 0), 0);
    // Clip B from A's middle, a frame boundary at either rate.
    const int64_t overlapMs = clipA->GetLength() / 2, startB = clipA->GetLength() - overlapMs;
    if (fade) {
      LVideoClip* clipB = Import(project, second);
      ASSERT_NE(clipB, nullptr);
      ASSERT_NE(s.AddClipToTrack(&project, *clipB, track, startB), 0);
      ASSERT_NE(s.AddClipToTrack(&project, *project.FindMediaClip(clipB->GetLinkedClip()), soundTrack, startB), 0);
      LTransition* crossFade = CreateTransition(kTransitionCrossFade);
      ASSERT_NE(crossFade, nullptr);
      crossFade->durationA = overlapMs;
      crossFade->durationB = 0;
      crossFade->duration = overlapMs;
      ASSERT_NE(s.FindTrack(track)->SetTransitionAfter(placedA, crossFade), nullptr);
    }
    s.UpdateLength(false);
    // Saved and opened again, as the program runs an export.
    const std::u16string kqj = World().folder.Path(std::string("rate-") + c.name + (fade ? "-fade" : "") + ".kqj");
    SetPath(project.projectPath, kqj);
    LStringA text;
    WriteProjectText(project, &text, true);
    ASSERT_TRUE(SaveProjectText(kqj.c_str(), text));
    LProject loaded;
    LoadProject(World().folder.Native(std::string("rate-") + c.name + (fade ? "-fade" : "") + ".kqj"), &loaded);
    ASSERT_FALSE(HasFatalFailure());

    const std::string file = out_.Native(std::string("rate-") + c.name + (fade ? "-fade" : "") + ".mp4");
    handler_.received.clear();
    ASSERT_NE(Queue(loaded, file, c.value), 0u);
    ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
    Notices();

    const std::vector<std::string> output = DecodePictures(file);
    // Each picture at its frame's exact time n / rate, evenly spaced as the
    // source's and ffmpeg's own edits are, never a millisecond early.
    int64_t num = 0, den = 0;
    const std::vector<int64_t> times = PictureTimes(file, &num, &den);
    ASSERT_EQ(times.size(), output.size());
    ASSERT_GT(num, 0);
    std::string uneven;
    for (size_t n = 0; n < times.size(); ++n)
      if ((times[n] - times[0]) * num * c.num != int64_t(n) * c.den * den) uneven += " " + std::to_string(n);
    EXPECT_EQ(uneven, "") << "pictures off their frame times";
    if (!fade) {
      ASSERT_GE(output.size() + 1, a.size());
      EXPECT_EQ(Misplaced(output, a, 0, a.size(), 0), "") << "output frames that are not clip A's";
      continue;
    }
    // The first output frame at or after a time in ms.
    auto frameAt = [&](int64_t ms) { return static_cast<size_t>(std::ceil(double(ms) * c.value / 1000.0 - 1e-9)); };
    const size_t fadeFrom = frameAt(startB), fadeTo = frameAt(startB + overlapMs);
    ASSERT_GE(output.size() + 1, fadeTo + b.size() - (fadeTo - fadeFrom));
    EXPECT_EQ(Misplaced(output, a, 0, fadeFrom, 0), "") << "output frames before the fade that are not clip A's";
    EXPECT_EQ(Misplaced(output, b, fadeTo + 1, output.size(), fadeFrom), "")
        << "output frames after the fade that are not clip B's";
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameRateExport,
                         ::testing::Values(RateCase{"30", "30", 30.0, 30, 1},
                                           RateCase{"2997", "30000/1001", 30000.0 / 1001.0, 30000, 1001}),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

}  // namespace
