// Deleting stretches of time on one track or across the timeline.
#include <gtest/gtest.h>

#include <vector>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"

namespace {

class SequenceRangeDeleteTest : public OpenProjectTest {
 protected:
  LHandle PlaceNew(LSequence& s, int32_t kind, int64_t position, int64_t duration) {
    return PlaceNewClip(p, s, kind, position, duration);
  }
  static std::vector<int64_t> Starts(const LSequence& s, int32_t kind) { return ClipStarts(s, kind); }

  LProject p;
};

TEST_F(SequenceRangeDeleteTest, DeleteRangeOnTrack) {
  struct Case {
    std::vector<std::pair<int64_t, int64_t>> clips;  // position, duration
    int64_t start, end;
    std::vector<int64_t> starts;
  };
  const Case cases[] = {
      {{{0, 1000}, {1000, 1000}, {2000, 1000}}, 500, 2500, {0, 500}},  // cut at both ends
      {{{0, 1000}, {3000, 1000}}, 1500, 2500, {0, 2000}},               // only a gap: closed
      {{{0, 1000}, {1000, 1000}}, 1000, 2000, {0}},
  };
  for (const Case& c : cases) {
    LSequence s;
    for (auto [position, duration] : c.clips) PlaceNew(s, kTrackVideo, position, duration);
    s.DeleteRangeOnTrack(TrackOf(s, kTrackVideo), c.start, c.end);
    EXPECT_EQ(Starts(s, kTrackVideo), c.starts) << c.start << "-" << c.end;
  }
}

TEST_F(SequenceRangeDeleteTest, RemoveTimeRangesKeepsPairsTogether) {
  struct Case {
    bool linkAcross;  // an audio clip in the first stretch linked to the last video clip
    std::vector<int64_t> video, audio;
  };
  const Case cases[] = {
      {false, {0, 1000, 2000}, {1000}},
      {true, {0, 1000, 4000}, {1000}},  // the partner's stretch closes nothing of its own
  };
  for (const Case& c : cases) {
    LSequence s;
    PlaceNew(s, kTrackVideo, 0, 1000);
    PlaceNew(s, kTrackVideo, 2000, 1000);
    const LHandle last = PlaceNew(s, kTrackVideo, 5000, 1000);
    const LHandle sound = PlaceNew(s, kTrackAudio, 2000, 1000);
    if (c.linkAcross) {
      s.FindTrackClip(last)->SetLinkedClip(sound);
      s.FindTrackClip(sound)->SetLinkedClip(last);
    }
    LTimeRangeList ranges;
    ranges.Append(1000, 2000);
    ranges.Append(3000, 5000);
    s.RemoveTimeRanges(ranges);
    EXPECT_EQ(Starts(s, kTrackVideo), c.video) << c.linkAcross;
    EXPECT_EQ(Starts(s, kTrackAudio), c.audio) << c.linkAcross;
  }
}

}  // namespace
