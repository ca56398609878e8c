/*
 * Checks how a frame count and a sample rate become a length in milliseconds, first with fixed
 * numbers and then on a tone written by sox, where ffprobe gives a second opinion.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "mainwindow/ExportNotices.h"

namespace {

TEST(AnalysisDuration, WholeSecondsAndTheRestInIntegers) {
  struct Case {
    int64_t frames;
    int32_t rate;
    int64_t ms;
  };
  // Fractions are dropped: 110267 frames last 2500.385 ms and give 2500, and one frame short of a
  // second gives 999. A rate of 0 gives 0 instead of a division by zero, and the last case needs a
  // result wider than 32 bits.
  const Case cases[] = {{110267, 44100, 2500}, {44100, 44100, 1000}, {44099, 44100, 999},
                        {0, 48000, 0},         {1000, 0, 0},         {int64_t{1} << 40, 48000, 22906492245}};
  for (const Case& c : cases) EXPECT_EQ(AnalysisDurationMs(c.frames, c.rate), c.ms) << c.frames;
}

// sox writes 44100 x 2.5 + 17 frames; the length ffprobe reports and ours
// agree to the millisecond.
TEST(AnalysisDuration, AgreesWithFfprobeOnASoxFile) {
  ScratchFolder folder;
  const std::string wav = folder.Native("tone.wav");
  const std::string command = "sox -r 44100 -n -c 1 -b 16 '" + wav + "' synth 110267s sine 440 vol 0.5 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "sox is missing";
  struct stat info;
  ASSERT_EQ(stat(wav.c_str(), &info), 0);
  const int64_t frames = (static_cast<int64_t>(info.st_size) - 44) / 2;  // 16-bit mono after the header
  // This also confirms the 44-byte header assumed above.
  ASSERT_EQ(frames, 110267);
  const double seconds = std::atof(RunFfprobe("-show_entries format=duration -of csv=p=0", wav).c_str());
  EXPECT_EQ(AnalysisDurationMs(frames, 44100), 2500);
  EXPECT_EQ(static_cast<int64_t>(std::floor(seconds * 1000)), 2500);
}

}  // namespace
