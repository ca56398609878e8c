// A shaky clip stabilised by the export queue's stabilisation job, judged
// by FFmpeg: the mean difference between neighbouring frames
// (tblend=difference, signalstats) at least halves, and no frame is lost.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../export/EncoderTestSupport.h"
#include "../export/ExportHelpers.h"
#include "Ffprobe.h"
#include "ProgramWorld.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "base/files/TempFiles.h"
#include "base/threads/SilentProgressSink.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/stabilise/StabilizeQueueJob.h"
#include "export/stabilise/StabilizerSettings.h"

namespace {

using program_test::RunFfmpeg;
using program_test::World;

// The mean of the per-frame luma averages of neighbouring frames' difference.
double MeanFrameDifference(const std::string& file, const std::string& scratch) {
  // tblend replaces each picture by its difference from the one before, signalstats averages that
  // picture's luma, and metadata=print writes the average to the scratch file. A failed run gives
  // -1, which the caller's ASSERT_GT against 0 catches.
  if (!RunFfmpeg("-i '" + file + "' -vf \"tblend=all_mode=difference,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=" +
                 scratch + "\" -f null -"))
    return -1;
  std::ifstream in(scratch);
  std::string line;
  double sum = 0;
  int n = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find("YAVG=");
    // Lines with other frame data are passed over. "lavfi.signalstats.YAVG=12.5" adds 12.5,
    // because the number starts five characters after the start of "YAVG=".
    if (at == std::string::npos) continue;
    sum += std::stod(line.substr(at + 5));
    ++n;
  }
  return n ? sum / n : -1;
}

TEST(StabilizeJob, QueueHalvesTheShakeAndKeepsEveryFrame) {
  World();  // the program's registrations
  EncoderProgramsHere programs;
  ScratchFolder folder;
  const std::string shaky = folder.Native("shaky.mp4"), steady = folder.Native("steady.mp4");
  // The 320x240 crop window swings over a 400x320 picture: x runs from 16 to 64 and y from 20 to
  // 60, both within the 80 pixels of room, so the shake is never cut short at an edge.
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc2=size=400x320:rate=25:duration=3 -vf "
                        "\"crop=320:240:40+24*sin(n*1.3):40+20*cos(n*1.9)\" -c:v libx264 -preset ultrafast "
                        "-pix_fmt yuv420p '" + shaky + "'"));

  // Declared before the queue that holds its address, so it is destroyed after it.
  LNoticeMailbox mailbox;
  LExportQueue queue(&mailbox);
  ASSERT_TRUE(queue.Start());
  LStabilizeJob job;
  job.description = WithStabilizerSettings("name=Stabiliser", DefaultDeshakerSettings());
  job.inputPath = U16(shaky);
  job.outputPath = U16(steady);
  job.settings = Mp4Settings();
  // Shared between the test and the job; the test waits on it for the result code. The job itself
  // goes to the queue as a raw pointer and is not deleted here.
  auto completion = std::make_shared<LStabilizeCompletion>();
  queue.PushStabilize(new LStabilizeQueueJob(job, completion));
  int32_t code = -1;
  ASSERT_TRUE(completion->Wait(240000, &code));
  ASSERT_EQ(code, 0);

  // -count_frames makes ffprobe decode the stream and count, instead of trusting the container's
  // header. The two answers are compared as text.
  const std::string frames = "-v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 ";
  EXPECT_EQ(RunFfprobe(frames, steady), RunFfprobe(frames, shaky));
  const double before = MeanFrameDifference(shaky, folder.Native("before.txt"));
  const double after = MeanFrameDifference(steady, folder.Native("after.txt"));
  // Both values need this check: an after of -1 from a failed measurement would otherwise pass the
  // halving test below.
  ASSERT_GT(before, 0);
  ASSERT_GT(after, 0);
  EXPECT_LE(after, 0.5 * before) << after << " vs " << before;
}

// Keeps every progress value the job reports.
class ProgressLog : public LSilentProgressSink {
 public:
  std::vector<double> values;
  void SetProgress(double fraction) override { values.push_back(fraction); }
};

TEST(StabilizeJob, AnalysisFillsTheFirstHalfRenderingTheSecond) {
  World();
  EncoderProgramsHere programs;
  ScratchFolder folder;
  const std::string clip = folder.Native("clip.mp4");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v libx264 -preset ultrafast "
                        "-pix_fmt yuv420p '" + clip + "'"));
  LStabilizeJob job;
  job.description = WithStabilizerSettings("name=Stabiliser", DefaultDeshakerSettings());
  job.inputPath = U16(clip);
  job.outputPath = U16(folder.Native("out.mp4"));
  job.settings = Mp4Settings();
  char16_t temp[260];
  ASSERT_TRUE(GetTempFolder(temp));
  const std::string tempFolder = U8(temp);
  // This process's temporary files ("<process id>-<thread>-<n>.tmp"); the
  // folder is shared with every other program of the user.
  const std::string ours = std::to_string(getpid()) + "-";
  auto entries = [&] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tempFolder)) {
      const std::string name = e.path().filename().string();
      // rfind from position 0 is a starts-with test, so "12-" does not match a file of process
      // 312.
      if (name.rfind(ours, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.insert(name);
    }
    return names;
  };
  // Taken before the run, so files this process left earlier do not count against the job.
  const std::set<std::string> before = entries();
  ProgressLog log;
  ASSERT_EQ(RunStabilizeJob(log, job), 0);
  EXPECT_EQ(entries(), before);  // the private log is gone
  ASSERT_FALSE(log.values.empty());
  // The size stands for "no value above one half"; ASSERT_LT below turns that into a failure. A
  // value of exactly 0.5 still belongs to the analysis.
  size_t firstRender = log.values.size();
  for (size_t i = 0; i < log.values.size(); ++i)
    if (log.values[i] > 0.5 + 1e-9) {
      firstRender = i;
      break;
    }
  // Needed before values[firstRender - 1] is read, since an index of 0 would wrap round.
  ASSERT_GT(firstRender, 0u);
  ASSERT_LT(firstRender, log.values.size());
  EXPECT_GE(log.values[firstRender - 1], 0.4);  // the analysis reached its end
  for (size_t i = 0; i < firstRender; ++i) EXPECT_GE(log.values[i], 0.0);
  for (size_t i = firstRender; i < log.values.size(); ++i) EXPECT_LE(log.values[i], 1.0 + 1e-9);
  EXPECT_GE(log.values.back(), 0.9);
}

TEST(StabilizeJob, MissingSettingsOrInputFail) {
  World();
  ScratchFolder folder;
  LSilentProgressSink sink;
  LStabilizeJob job;
  job.description = "name=Stabiliser";
  job.inputPath = U16(folder.Native("none.mp4"));
  job.outputPath = U16(folder.Native("out.mp4"));
  job.settings = Mp4Settings();
  // Here the settings and the input file are both missing; the next call has settings but still no
  // input. Both give code 2.
  EXPECT_EQ(RunStabilizeJob(sink, job), 2);
  job.description = WithStabilizerSettings("name=Stabiliser", DefaultDeshakerSettings());
  EXPECT_EQ(RunStabilizeJob(sink, job), 2);
  // Settings without the log fields.
  job.description = WithStabilizerSettings("name=Stabiliser", "Config(\"19|1|2\")");
  EXPECT_EQ(RunStabilizeJob(sink, job), 2);
}

}  // namespace
