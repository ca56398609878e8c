// Nudging clips by one frame: partners follow, neighbours are pushed, and
// what goes before 0 is trimmed or deleted.
#include <gtest/gtest.h>

#include <vector>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"

namespace {

// Nudges clips on small timelines and compares where they end up. PlaceNew places a clip and sets
// its frame rate, so that one step comes to 1000 / 25 ms, and Spans walks the clip list of a track
// to copy out position, duration and in point. The table-driven test works on one video track
// holding one or two clips; the other test works on a picture and a sound that are linked to each
// other.
class SequenceNudgeTest : public OpenProjectTest {
 protected:
  LHandle PlaceNew(LSequence& s, int32_t kind, int64_t position, int64_t duration) {
    const LHandle h = PlaceNewClip(p, s, kind, position, duration);
    s.FindTrackClip(h)->frameRates[0] = 25.0;  // one frame: 40 ms
    return h;
  }
  struct Span {
    int64_t position, duration, in;
    bool operator==(const Span&) const = default;
  };
  static std::vector<Span> Spans(const LSequence& s, int32_t kind) {
    std::vector<Span> spans;
    for (const LTrackClip* c = s.FindTrack(TrackOf(s, kind))->GetClips(); c; c = c->NextClip())
      spans.push_back({c->GetPosition(), c->GetDuration(), c->GetIn()});
    return spans;
  }

  LProject p;
};

TEST_F(SequenceNudgeTest, OneFrameWithPushesAndTrims) {
  struct Case {
    std::vector<int64_t> durations;  // clips laid end to end from 0
    int which;
    bool later;
    std::vector<Span> expected;
  };
  // A push carries on into the neighbour and stops at 0. In the last case the second clip goes
  // from 1000 to 960, so the first would start at -40; it loses 40 at its head instead and keeps 0
  // to 960 with its in point at 40.
  const Case cases[] = {
      {{1000, 1000}, 0, true, {{40, 1000, 0}, {1040, 1000, 0}}},  // the successor is pushed
      {{1000, 1000}, 1, true, {{0, 1000, 0}, {1040, 1000, 0}}},
      {{1000}, 0, false, {{0, 960, 40}}},                          // trimmed at its start
      {{40, 1000}, 0, false, {{40, 1000, 0}}},                      // a one-frame clip goes
      {{1000, 1000}, 1, false, {{0, 960, 40}, {960, 1000, 0}}},    // the pushed clip is trimmed
  };
  for (const Case& c : cases) {
    LSequence s;
    std::vector<LHandle> clips;
    int64_t at = 0;
    for (int64_t d : c.durations) {
      clips.push_back(PlaceNew(s, kTrackVideo, at, d));
      at += d;
    }
    EXPECT_TRUE(c.later ? s.NudgeClipLater(clips[c.which]) : s.NudgeClipEarlier(clips[c.which]));
    const std::vector<Span> spans = Spans(s, kTrackVideo);
    // The sizes have to agree before the loop below indexes expected by the positions of spans.
    ASSERT_EQ(spans.size(), c.expected.size()) << c.which << c.later;
    for (size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].position, c.expected[i].position) << c.which << c.later << " " << i;
      EXPECT_EQ(spans[i].duration, c.expected[i].duration) << c.which << c.later << " " << i;
      EXPECT_EQ(spans[i].in, c.expected[i].in) << c.which << c.later << " " << i;
    }
  }
}

TEST_F(SequenceNudgeTest, ThePictureSetsTheStepOfALinkedPair) {
  LSequence s;
  const LHandle video = PlaceNew(s, kTrackVideo, 1000, 1000);
  const LHandle sound = PlaceNew(s, kTrackAudio, 1000, 1000);
  s.FindTrackClip(sound)->frameRates[0] = 0.0;  // sound alone would step a whole second
  s.FindTrackClip(video)->SetLinkedClip(sound);
  s.FindTrackClip(sound)->SetLinkedClip(video);
  // The nudge is asked of the sound, yet both clips must move by 40, the step of the linked video.
  EXPECT_TRUE(s.NudgeClipLater(sound));
  const LSequence& read = s;
  EXPECT_EQ(read.FindTrackClip(video)->GetPosition(), 1040);
  EXPECT_EQ(read.FindTrackClip(sound)->GetPosition(), 1040);
  EXPECT_FALSE(s.NudgeClipLater(12345678));
}

}  // namespace
