// Deleting and moving track clips with their partners, the room for a
// transition, and subtracting time ranges.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

class SequenceMoveDeleteTest : public OpenProjectTest {
 protected:
  LHandle PlaceNew(LSequence& s, int32_t kind, int64_t position, int64_t duration) {
    return PlaceNewClip(p, s, kind, position, duration);
  }
  static std::vector<int64_t> Starts(const LSequence& s, int32_t kind) { return ClipStarts(s, kind); }
  static LTransition* Join(LSequence& s, LHandle a, int64_t duration) {
    LTransition* t = CreateTransition(kTransitionCrossFade);
    t->duration = duration;
    t->durationA = t->durationB = duration / 2;
    return s.FindTrack(s.FindTrackOfClip(a))->SetTransitionAfter(a, t);
  }

  LProject p;
};

TEST_F(SequenceMoveDeleteTest, DeleteClip) {
  struct Case {
    bool closeGap, transitionInto;
    std::vector<int64_t> video, audio;
  };
  const Case cases[] = {
      {false, false, {0, 4000}, {}},
      {true, false, {0, 2000}, {}},  // pulled back by the clip's duration
      {true, true, {0, 2200}, {}},   // the hole runs from the end of the clip before
  };
  for (const Case& c : cases) {
    LSequence s;
    const LHandle a = PlaceNew(s, kTrackVideo, 0, 1000);
    const LHandle b = PlaceNew(s, kTrackVideo, 800, 2000);  // overlaps a
    PlaceNew(s, kTrackVideo, 4000, 1000);
    const LHandle sound = PlaceNew(s, kTrackAudio, 800, 2000);
    s.FindTrackClip(b)->SetLinkedClip(sound);
    s.FindTrackClip(sound)->SetLinkedClip(b);
    if (c.transitionInto) Join(s, a, 400);
    s.SelectClip(sound);
    s.SelectClip(b);
    EXPECT_TRUE(s.DeleteClip(b, c.closeGap));
    EXPECT_EQ(Starts(s, kTrackVideo), c.video) << c.closeGap << c.transitionInto;
    EXPECT_EQ(Starts(s, kTrackAudio), c.audio);
    EXPECT_EQ(s.GetFirstSelected(), 0u);
    EXPECT_EQ(static_cast<const LSequence&>(s).FindTrackClip(a)->GetTransitionHandle(), 0u);
  }
  LSequence s;
  EXPECT_FALSE(s.DeleteClip(12345678, true));
}

TEST_F(SequenceMoveDeleteTest, MoveClipToAndClose) {
  struct Case {
    int clip;  // which of the three to move
    int64_t time;
    std::vector<int64_t> starts;  // by clip in creation order
  };
  const Case cases[] = {
      {2, 0, {1000, 2000, 0}},        // last to the front
      {0, 3000, {2000, 0, 1000}},     // first to the end
      {1, 1500, {0, 1000, 2000}},     // within itself: nothing
      {2, 500, {0, 2000, 500}},       // into the first clip: cut there, its right part after the clip
  };
  for (const Case& c : cases) {
    LSequence s;
    LHandle clips[3];
    for (int i = 0; i < 3; ++i) clips[i] = PlaceNew(s, kTrackVideo, i * 1000, 1000);
    const LHandle partner = PlaceNew(s, kTrackAudio, c.clip * 1000, 1000);
    s.FindTrackClip(clips[c.clip])->SetLinkedClip(partner);
    EXPECT_TRUE(s.MoveClipToAndClose(clips[c.clip], c.time));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(static_cast<const LSequence&>(s).FindTrackClip(clips[i])->GetPosition(), c.starts[i])
          << c.clip << "->" << c.time << " clip " << i;
    EXPECT_EQ(static_cast<const LSequence&>(s).FindTrackClip(partner)->GetPosition(), c.starts[c.clip]);
    int64_t last = -1;
    for (const LTrackClip* k = static_cast<const LSequence&>(s).FindTrack(TrackOf(s, kTrackVideo))->GetClips(); k;
         k = k->NextClip()) {
      EXPECT_GE(k->GetPosition(), last);  // still in timeline order
      last = k->GetPosition();
    }
  }
}

TEST_F(SequenceMoveDeleteTest, MaxTransitionDuration) {
  LSequence s;
  const LHandle a = PlaceNew(s, kTrackVideo, 0, 2000);
  const LHandle b = PlaceNew(s, kTrackVideo, 2000, 3000);
  const LSequence& read = s;
  // Room before the cut 2000, after it 3000: twice the smaller.
  EXPECT_EQ(s.GetMaxTransitionDuration(*read.FindTrackClip(a)), 4000);
  // The last clip: the room inside it, not doubled.
  EXPECT_EQ(s.GetMaxTransitionDuration(*read.FindTrackClip(b)), 3000);
  Join(s, a, 1000);
  // The transition into b takes its half from b.
  EXPECT_EQ(s.GetMaxTransitionDuration(*read.FindTrackClip(b)), 2500);
}

TEST_F(SequenceMoveDeleteTest, SubtractTimeRanges) {
  using Ranges = std::vector<std::pair<int64_t, int64_t>>;
  struct Case {
    Ranges remove, from, expected;
  };
  const Case cases[] = {
      {{{0, 10}}, {{0, 10}}, {}},                               // equal: dropped
      {{{0, 4}}, {{2, 10}}, {{4, 10}}},                         // covers the start
      {{{8, 12}}, {{2, 10}}, {{2, 8}}},                         // covers the end
      {{{4, 6}}, {{2, 10}}, {{2, 4}, {6, 10}}},                 // inside: two pieces
      {{{3, 4}, {6, 7}}, {{2, 10}, {20, 30}}, {{2, 3}, {4, 6}, {7, 10}, {20, 30}}},
      {{}, {{1, 2}}, {{1, 2}}},
  };
  for (const Case& c : cases) {
    LTimeRangeList remove, from, result;
    for (auto [s, e] : c.remove) remove.Append(s, e);
    for (auto [s, e] : c.from) from.Append(s, e);
    SubtractTimeRanges(remove, from, result);
    Ranges got;
    for (const LTimeRange* r = result.First(); r; r = r->next) got.emplace_back(r->start, r->end);
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
