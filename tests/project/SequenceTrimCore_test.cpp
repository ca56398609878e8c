// Moving a clip's in and out points with its partner, and the transitions at
// its edges shrinking to fit.
#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Moves the edges of a clip and checks that the linked partner follows and that transitions at the
// edges shrink or vanish when the clip gets too short for them. Join attaches a transition
// directly to a track, and Transition and ExpectShape read its shape afterwards. The helpers reach
// the sequence through seq, which must point to the sequence a test is working on before they are
// called.
class SequenceTrimCoreTest : public OpenProjectTest {
 protected:
  LHandle PlaceNew(int32_t kind, int64_t position, int64_t duration) {
    return PlaceNewClip(p, *seq, kind, position, duration);
  }
  LHandle Join(LHandle a, int64_t duration) {
    LTransition* t = CreateTransition(kTransitionCrossFade);
    t->duration = duration;
    // Half of the length lies on each clip, so a 1000 ms transition takes up 500 ms of the clip in
    // front and 500 ms of the clip behind.
    t->durationA = t->durationB = duration / 2;
    return seq->FindTrack(seq->FindTrackOfClip(a))->SetTransitionAfter(a, t)->GetHandle();
  }
  // The search is limited to the track of the given clip, and a null result means that the
  // transition was removed.
  const LTransition* Transition(LHandle clip, LHandle transition) const {
    return static_cast<const LSequence*>(seq)->FindTrack(seq->FindTrackOfClip(clip))->FindTransition(transition);
  }
  static void ExpectShape(const LTransition& t, int64_t duration, int64_t a, int64_t b, int64_t label) {
    EXPECT_EQ(t.duration, duration) << label;
    EXPECT_EQ(t.durationA, a) << label;
    EXPECT_EQ(t.durationB, b) << label;
  }
  void Link(LHandle a, LHandle b) {
    seq->FindTrackClip(a)->SetLinkedClip(b);
    seq->FindTrackClip(b)->SetLinkedClip(a);
  }

  LProject p;
  LSequence s;
  LSequence* seq = &s;  // the sequence the helpers work on
};

TEST_F(SequenceTrimCoreTest, EdgeTransitionsShrinkTrimmedSideFirst) {
  struct Case {
    int64_t delta;
    bool intoKept;
    int64_t intoDuration, intoA, intoB;
    bool ownKept;
    int64_t ownDuration, ownA, ownB;
  };
  // The middle clip lasts 2000 and its two transitions take 500 each. At -1200 it keeps 800, which
  // is 200 short, so the end side drops from 500 to 300. At -1800 it keeps 200 and is 800 short:
  // the end side gives its whole 500 and is removed, and the start side gives the other 300,
  // leaving 200 there and 700 in total.
  const Case cases[] = {
      {-1000, true, 1000, 500, 500, true, 1000, 500, 500},  // still fits
      {-1200, true, 1000, 500, 500, true, 800, 300, 300},   // the end side gives 200
      {-1800, true, 700, 200, 200, false, 0, 0, 0},         // the end side goes, the start side gives 300
  };
  for (const Case& c : cases) {
    LSequence fresh;
    // The helpers must work on the sequence of this case, so the pointer is switched before the
    // first clip is placed.
    seq = &fresh;
    const LHandle a = PlaceNew(kTrackVideo, 0, 2000);
    const LHandle b = PlaceNew(kTrackVideo, 2000, 2000);
    PlaceNew(kTrackVideo, 4000, 2000);
    const LHandle a2 = PlaceNew(kTrackAudio, 0, 2000);
    const LHandle b2 = PlaceNew(kTrackAudio, 2000, 2000);
    PlaceNew(kTrackAudio, 4000, 2000);
    Link(a, a2);
    Link(b, b2);
    // Both the video and the sound pairs get transitions, because the partner's end transition is
    // expected to shrink in step with the one on the trimmed clip.
    const LHandle into = Join(a, 1000), own = Join(b, 1000);
    const LHandle partnerOwn = Join(b2, 1000);
    Join(a2, 1000);

    LTrack* track = nullptr;
    LTrackClip* clip = fresh.FindTrackClip(b, &track);
    const uint16_t id = fresh.MoveClipEnd(*track, *clip, c.delta);
    EXPECT_EQ(static_cast<const LSequence&>(fresh).FindTrackClip(b)->GetOut(), 2000 + c.delta);
    EXPECT_EQ(static_cast<const LSequence&>(fresh).FindTrackClip(b2)->GetOut(), 2000 + c.delta);  // the partner follows

    const LTransition* in = Transition(b, into);
    ASSERT_EQ(in != nullptr, c.intoKept) << c.delta;
    if (in) ExpectShape(*in, c.intoDuration, c.intoA, c.intoB, c.delta);
    const LTransition* out = Transition(b, own);
    ASSERT_EQ(out != nullptr, c.ownKept) << c.delta;
    const LTransition* partnerOut = Transition(b2, partnerOwn);
    ASSERT_EQ(partnerOut != nullptr, c.ownKept) << c.delta;
    if (out) {
      ExpectShape(*out, c.ownDuration, c.ownA, c.ownB, c.delta);
      ExpectShape(*partnerOut, c.ownDuration, c.ownA, c.ownB, c.delta);
      // The returned id is the cache id of the transition at the moved end, or 0 when that
      // transition did not survive.
      EXPECT_EQ(id, out->cacheId);
    } else {
      EXPECT_EQ(static_cast<const LSequence&>(fresh).FindTrackClip(b)->GetTransitionHandle(), 0u);
      EXPECT_EQ(id, 0);
    }
  }
}

TEST_F(SequenceTrimCoreTest, StartMovesWithThePartner) {
  const LHandle video = PlaceNew(kTrackVideo, 1000, 2000);
  const LHandle sound = PlaceNew(kTrackAudio, 1000, 2000);
  Link(video, sound);
  LTrack* track = nullptr;
  LTrackClip* clip = s.FindTrackClip(video, &track);
  // With the flag set, the in point and the timeline position move together: in goes from 0 to 300
  // and the position from 1000 to 1300, so the end of the clip stays put.
  EXPECT_EQ(s.MoveClipStart(*track, *clip, 300, true), 0);  // no transition into the clip
  const LSequence& read = s;
  EXPECT_EQ(read.FindTrackClip(video)->GetIn(), 300);
  EXPECT_EQ(read.FindTrackClip(video)->GetPosition(), 1300);
  EXPECT_EQ(read.FindTrackClip(sound)->GetIn(), 300);
  EXPECT_EQ(read.FindTrackClip(sound)->GetPosition(), 1300);
  clip = s.FindTrackClip(video, &track);
  // Without the flag only the in point moves, back from 300 to 200. The position stays at 1300 and
  // the clip ends 100 ms later.
  s.MoveClipStart(*track, *clip, -100, false);
  EXPECT_EQ(read.FindTrackClip(video)->GetIn(), 200);
  EXPECT_EQ(read.FindTrackClip(video)->GetPosition(), 1300);
  EXPECT_EQ(read.FindTrackClip(sound)->GetIn(), 200);
}

}  // namespace
