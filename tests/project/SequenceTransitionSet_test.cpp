// Putting a transition after a clip and giving it a length.
#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Sets up two touching video clips with linked sound below them and checks how a transition
// between them is sized and attached. A transition needs overlap, so giving it a length pulls the
// next clip, and the partner of that clip, to an earlier position. After reads the transition back
// through the handle stored on the clip in front of it. SetTransition sizes, attaches and mirrors
// to the sound in one call, while SetTransitionLength works on a transition that is not attached.
class SequenceTransitionSetTest : public OpenProjectTest {
 protected:
  // Video clips 0..2000 and 2000..4000, each linked to a sound clip below.
  void SetUp() override {
    OpenProjectTest::SetUp();
    a = PlaceNewClip(p, s, kTrackVideo, 0, 2000);
    b = PlaceNewClip(p, s, kTrackVideo, 2000, 2000);
    a2 = PlaceNewClip(p, s, kTrackAudio, 0, 2000);
    b2 = PlaceNewClip(p, s, kTrackAudio, 2000, 2000);
    Link(a, a2);
    Link(b, b2);
  }
  void Link(LHandle x, LHandle y) {
    s.FindTrackClip(x)->SetLinkedClip(y);
    s.FindTrackClip(y)->SetLinkedClip(x);
  }
  const LTrackClip& Clip(LHandle h) const { return *static_cast<const LSequence&>(s).FindTrackClip(h); }
  const LTransition* After(LHandle h) { return s.FindTransition(Clip(h).GetTransitionHandle()); }

  LProject p;
  LSequence s;
  LHandle a = 0, b = 0, a2 = 0, b2 = 0;
};

TEST_F(SequenceTransitionSetTest, LengthIsLimitedBelowHalfTheLargestThatFits) {
  LTrack* track = nullptr;
  LTrackClip* clip = s.FindTrackClip(a, &track);
  LTransition* t = CreateTransition(kTransitionCrossFade);
  ASSERT_EQ(s.GetMaxTransitionDuration(*clip), 4000);
  // The limit is 4000 / 2 - 1 = 1999, so the requested 10000 is cut to that. The second clip then
  // moves from 2000 to 2000 - 1999 = 1, and its sound follows through the link.
  s.SetTransitionLength(*track, *clip, *t, 10000);
  EXPECT_EQ(t->duration, 1999);
  EXPECT_EQ(t->durationA, 1999);
  EXPECT_EQ(t->durationB, 1999);
  EXPECT_EQ(Clip(b).GetPosition(), 1);  // the next clip overlaps by exactly the length
  EXPECT_EQ(Clip(b2).GetPosition(), 1);
  // This transition was sized but never attached to a track, so the test still owns it.
  delete t;
}

TEST_F(SequenceTransitionSetTest, SetTransitionSizesAttachesAndSyncsTheSound) {
  ASSERT_TRUE(s.SetTransition(CreateTransition(kTransitionCrossFade), a, true, 1000, 0));
  const LTransition* video = After(a);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->GetClipB(), b);
  EXPECT_EQ(video->duration, 1000);
  EXPECT_NE(video->cacheId, 0);
  EXPECT_EQ(Clip(b).GetPosition(), 1000);
  // Only the video clip was named in the call; the sound pair gets its own transition of the same
  // length through the links.
  const LTransition* sound = After(a2);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->duration, 1000);

  // A second one replaces the first.
  ASSERT_TRUE(s.SetTransition(CreateTransition(kTransitionCrossFade), a, true, 500, 0));
  EXPECT_EQ(After(a)->duration, 500);
}

TEST_F(SequenceTransitionSetTest, SetTransitionRefusals) {
  // Both refusals, a null transition and an unknown clip, return false. Ownership passes on
  // success alone, hence the delete below.
  EXPECT_FALSE(s.SetTransition(nullptr, a, true, 1000, 0));
  LTransition* t = CreateTransition(kTransitionCrossFade);
  EXPECT_FALSE(s.SetTransition(t, 987654321, true, 1000, 0));
  delete t;  // still the caller's
}

}  // namespace
