// Files the editor saves, read back by FFmpeg's own demuxers: the same
// number of cues at the same times.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Ffprobe.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "SubtitleEditorHostDouble.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "subtitleui/SubtitlesDialog.h"

namespace {

// Holds a cue's start and length in milliseconds, both for the cues put into the project and for
// the packets probed back, so the two compare field by field. The test fills the main channel from
// a table, saves it as .srt and then as .ssa through the dialog, and reads each file back with
// ProbePackets.
struct Cue {
  int64_t start, length;
};

// "pts_time,duration_time" per packet, in milliseconds.
std::vector<Cue> ProbePackets(const std::string& file) {
  std::vector<Cue> cues;
  std::istringstream lines(RunFfprobe("-show_entries packet=pts_time,duration_time -of csv=p=0", file));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    // Rounded rather than truncated, because 61.23 times 1000 may fall just short of 61230 as a
    // double and would lose a millisecond. A line "61.230000,4.770000" becomes {61230, 4770}.
    cues.push_back({std::llround(std::stod(line.substr(0, comma)) * 1000),
                    std::llround(std::stod(line.substr(comma + 1)) * 1000)});
  }
  return cues;
}

TEST(SubtitleFilesJudged, SrtAndSsaReadByFfprobeWithTheSameCountAndTimes) {
  ScopedKeyStore store;
  ScratchFolder scratch;
  LProject project;
  project.GetCurrentSequence()->length = 7200000;
  // Times in whole centiseconds, which SSA stamps carry exactly; one past
  // the hour.
  const Cue cues[] = {{0, 1500}, {2000, 990}, {61230, 4770}, {3600010, 2000}, {7000000, 120000}};
  for (const Cue& c : cues) {
    auto* clip = new LSubtitleClip;
    clip->offset = c.start;
    clip->length = clip->out = c.length;
    // Two lines in one cue, so a break that ended the cue early would show up in the count or the
    // times.
    clip->SetText(u"Line one\r\nline two");
    project.GetCurrentSequence()->AddMainSubtitleClip(clip);
  }
  SubtitleHostDouble host;
  host.title = u"Judged";
  host.author = u"Test";
  LSubtitlesDialog editor(project, &host, 16, 9);
  const char* extensions[] = {".srt", ".ssa"};
  for (const char* x : extensions) {
    const std::string name = std::string("judged") + x;
    host.savePath = scratch.Path(name);
    const std::string ext(x);
    editor.SaveSubtitleFile(std::u16string(ext.begin(), ext.end()).c_str());
    const std::vector<Cue> probed = ProbePackets(scratch.Native(name));
    // Has to stop the test on a wrong count, because the loop below uses the probed index on the
    // fixed cues array.
    ASSERT_EQ(probed.size(), std::size(cues)) << name;
    for (size_t i = 0; i < probed.size(); ++i) {
      EXPECT_EQ(probed[i].start, cues[i].start) << name << " cue " << i;
      EXPECT_EQ(probed[i].length, cues[i].length) << name << " cue " << i;
    }
  }
}

}  // namespace
