// Cutting track clips: linked pairs are cut together and transitions near
// the cut are narrowed to fit.
#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "project/ArrayAppend.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Cuts clips and checks the parts, their links and the transitions beside the cut. The helpers
// PlaceNew, Join and Clip work on whatever sequence seq points to: the member s at first, or a
// fresh sequence for each case in the table-driven tests. Those tests join or fade the clips, cut,
// and then look the transition up again by its handle.
class SequenceSplitTest : public OpenProjectTest {
 protected:
  LHandle PlaceNew(int32_t kind, int64_t position, int64_t duration) {
    return PlaceNewClip(p, *seq, kind, position, duration);
  }
  // A transition of the duration centred on the cut after clip a.
  LTransition* Join(LHandle a, int64_t duration) {
    LTransition* t = CreateTransition(kTransitionCrossFade);
    t->duration = duration;
    t->durationA = t->durationB = duration / 2;
    return seq->FindTrack(seq->FindTrackOfClip(a))->SetTransitionAfter(a, t);
  }
  const LTrackClip* Clip(LHandle h) const { return static_cast<const LSequence*>(seq)->FindTrackClip(h); }

  LProject p;
  LSequence s;
  // A test that points this at a sequence local to its loop has to set it again in each round
  // before it calls a helper.
  LSequence* seq = &s;  // the sequence the helpers work on
};

TEST_F(SequenceSplitTest, CutsOnlyStrictlyInsideAndKeepsPairsLinked) {
  const LHandle video = PlaceNew(kTrackVideo, 1000, 2000);
  const LHandle sound = PlaceNew(kTrackAudio, 1000, 2000);
  s.FindTrackClip(video)->SetLinkedClip(sound);
  s.FindTrackClip(sound)->SetLinkedClip(video);
  // The first two times are the edges of the clip, the last two lie outside it. A cut at an edge
  // would leave a part of length 0.
  for (int64_t time : {1000, 3000, 500, 4000}) EXPECT_FALSE(s.SplitClipAt(video, time)) << time;
  EXPECT_EQ(s.CountTrackClips(), 2);

  ASSERT_TRUE(s.SplitClipAt(video, 1600));
  EXPECT_EQ(s.CountTrackClips(), 4);
  const LTrackClip* videoRight = Clip(video)->NextClip();
  const LTrackClip* soundRight = Clip(sound)->NextClip();
  ASSERT_NE(videoRight, nullptr);
  ASSERT_NE(soundRight, nullptr);
  EXPECT_EQ(Clip(video)->GetTimelineEnd(), 1600);
  EXPECT_EQ(videoRight->GetPosition(), 1600);
  EXPECT_EQ(videoRight->GetTimelineEnd(), 3000);
  // The left parts keep their handles and thus their link; the right parts are new clips and have
  // to be linked to each other.
  EXPECT_EQ(Clip(sound)->GetLinkedClip(), video);
  EXPECT_EQ(videoRight->GetLinkedClip(), soundRight->GetHandle());
  EXPECT_EQ(soundRight->GetLinkedClip(), videoRight->GetHandle());

  // A partner that does not reach the time: neither is cut.
  const LHandle shortVideo = PlaceNew(kTrackVideo, 5000, 2000);
  const LHandle shortSound = PlaceNew(kTrackAudio, 5000, 500);
  s.FindTrackClip(shortVideo)->SetLinkedClip(shortSound);
  s.FindTrackClip(shortSound)->SetLinkedClip(shortVideo);
  // The sound ends at 5500, so 6000 lies inside the video only. Cutting the video alone would
  // break the pair, so the count stays at 4 + 2.
  EXPECT_FALSE(s.SplitClipAt(shortVideo, 6000));
  EXPECT_EQ(s.CountTrackClips(), 6);
}

TEST_F(SequenceSplitTest, TransitionsNarrowAroundTheCut) {
  struct Case {
    bool cutFirst;  // cut clip A, else clip B
    int64_t time;
    int64_t duration, durationA, durationB;
    bool onRightPart;  // the transition now starts from A's right part
  };
  // The transition reaches from 1500 to 2500 around the cut at 2000. Cutting B at 2200 leaves 200
  // beside it, so both halves shrink to 200. Cutting A at 1900 leaves 100, of which 99 is used,
  // and the other half follows to stay equal: 198 in all.
  const Case cases[] = {
      {false, 2200, 400, 200, 200, false},   // 200 after the midpoint
      {false, 3500, 1000, 500, 500, false},  // far enough: unchanged
      {true, 1900, 198, 99, 99, true},       // the right part of A is 100 long
      {true, 1000, 1000, 500, 500, true},
  };
  for (const Case& c : cases) {
    LSequence fresh;
    seq = &fresh;
    const LHandle a = PlaceNew(kTrackVideo, 0, 2000);
    const LHandle b = PlaceNew(kTrackVideo, 2000, 2000);
    const LHandle joined = Join(a, 1000)->GetHandle();
    ASSERT_TRUE(fresh.SplitClipAt(c.cutFirst ? a : b, c.time)) << c.time;
    const LTrack& track = *static_cast<const LSequence&>(fresh).FindTrack(fresh.FindTrackOfClip(a));
    const LTransition* t = track.FindTransition(joined);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->duration, c.duration) << c.time;
    EXPECT_EQ(t->durationA, c.durationA) << c.time;
    EXPECT_EQ(t->durationB, c.durationB) << c.time;
    // After a cut in A its right part is the one that touches B, so the transition has to leave
    // from there. The transition and the clip refer to each other, and both sides are checked.
    const LHandle expectedA = c.onRightPart ? Clip(a)->NextClip()->GetHandle() : a;
    EXPECT_EQ(t->clipA, expectedA) << c.time;
    EXPECT_EQ(Clip(expectedA)->GetTransitionHandle(), joined) << c.time;
  }
}

TEST_F(SequenceSplitTest, TransitionAtTheEndShrinksToTheRoomLeft) {
  struct Case {
    int64_t time, duration;
  };
  // The cut at 1500 leaves a last part of 500, and the fade gets 499 of it. The cut at 500 leaves
  // 1500, enough for the full 1000.
  for (const Case& c : {Case{1500, 499}, Case{500, 1000}}) {
    LSequence fresh;
    seq = &fresh;
    const LHandle a = PlaceNew(kTrackVideo, 0, 2000);
    LTransition* t = CreateTransition(kTransitionCrossFade);
    // No clip follows, so the whole duration lies in clip A and nothing in a clip B.
    t->duration = t->durationA = 1000;
    const LHandle fade = fresh.FindTrack(fresh.FindTrackOfClip(a))->SetTransitionAfter(a, t)->GetHandle();
    ASSERT_TRUE(fresh.SplitClipAt(a, c.time));
    const LTransition* after = static_cast<const LSequence&>(fresh).FindTrack(fresh.FindTrackOfClip(a))->FindTransition(fade);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->duration, c.duration) << c.time;
    EXPECT_EQ(after->durationA, c.duration) << c.time;
    EXPECT_EQ(after->durationB, 0) << c.time;
  }
}

TEST_F(SequenceSplitTest, SplitAtTimesSkipsTheTransitionZones) {
  const LHandle a = PlaceNew(kTrackVideo, 0, 2000);
  const LHandle b = PlaceNew(kTrackVideo, 2000, 4000);
  PlaceNew(kTrackVideo, 6000, 1000);
  Join(a, 1000);
  Join(b, 600);
  LArray<int64_t> offsets;
  // Offsets count from the start of b at 2000. Those at 100 and 3800 lie in the zones and 500 sits
  // right on the bound, so all three are skipped; 1000 and 3000 become cuts at 3000 and 5000.
  for (int64_t o : {100, 500, 1000, 3000, 3800}) AppendToArray(offsets, o);
  // Lower bound 500 (half of the transition in), upper 4000 - 300.
  ASSERT_TRUE(s.SplitClipAtTimes(b, offsets));
  std::vector<int64_t> starts;
  for (const LTrackClip* c = Clip(a); c; c = c->NextClip()) starts.push_back(c->GetPosition());
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 2000, 3000, 5000, 6000}));
  LArray<int64_t> late;
  AppendToArray(late, int64_t{5000});
  // The offset lies beyond the end of a, which is 2000 long. With no cut made the call reports
  // false.
  EXPECT_FALSE(s.SplitClipAtTimes(a, late));
}

}  // namespace
