// Fades and transitions upkeep: fade-ins that no longer fit, transitions
// whose clips part, removing a transition, and the audio crossfade.
#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Puts clips and transitions into states that editing can leave behind, then checks how the
// sequence repairs, removes or resizes them. The helpers PlaceNew, Join and Clip work on whatever
// seq points to: the member s by default, or a fresh local sequence for each row in the tests that
// loop over cases. It must therefore point at a living sequence whenever a helper is called.
// Transitions are mostly remembered by handle, because the calls under test may delete the object.
class SequenceFadesUpkeepTest : public OpenProjectTest {
 protected:
  LHandle PlaceNew(int32_t kind, int64_t position, int64_t duration) {
    return PlaceNewClip(p, *seq, kind, position, duration);
  }
  // durationA is the part before the end of clip a, and durationB is simply the rest of the
  // duration. The clip must already be on seq, as its track is used unchecked.
  LTransition* Join(LHandle a, int64_t duration, int64_t durationA) {
    LTransition* t = CreateTransition(kTransitionCrossFade);
    t->duration = duration;
    t->durationA = durationA;
    t->durationB = duration - durationA;
    return seq->FindTrack(seq->FindTrackOfClip(a))->SetTransitionAfter(a, t);
  }
  const LTrackClip* Clip(LHandle h) const { return static_cast<const LSequence*>(seq)->FindTrackClip(h); }

  LProject p;
  LSequence s;
  LSequence* seq = &s;  // the sequence the helpers work on
};

TEST_F(SequenceFadesUpkeepTest, FadeInsThatNoLongerFit) {
  struct Case {
    int64_t position;  // of the second clip; the first covers [0, 4000)
    int64_t fadeIn, durationA;
    int64_t expected;
    const char16_t* written;  // "FadeInDuration", or null
  };
  const Case cases[] = {
      {6000, 3000, 2500, 2500, u"2500"},  // room: out - in less the transition's part
      {6000, 1000, 2500, 1000, nullptr},  // fits
      {3000, 1000, 0, 0, nullptr},        // the clip before covers its start
  };
  for (const Case& c : cases) {
    LSequence fresh;
    seq = &fresh;
    // The written settings outlive a single case, so a value left by the first would otherwise be
    // found in those that expect none.
    TestWrittenSettings().clear();
    PlaceNew(kTrackVideo, 0, 4000);
    const LHandle clip = PlaceNew(kTrackVideo, c.position, 5000);
    // The third clip starts 2500 before the second ends, giving the transition an overlap to sit
    // on. In the first case it takes 2500 of the 5000, so a fade of 3000 is cut to the 2500 left.
    PlaceNew(kTrackVideo, c.position + 5000 - 2500, 5000);
    if (c.durationA) Join(clip, 5000, c.durationA);
    fresh.FindTrackClip(clip)->fadeInDuration = c.fadeIn;
    fresh.ValidateFadesAndTransitions();
    EXPECT_EQ(Clip(clip)->fadeInDuration, c.expected) << c.position << " " << c.fadeIn;
    auto it = TestWrittenSettings().find(u"Settings/FadeInDuration");
    if (c.written) {
      ASSERT_NE(it, TestWrittenSettings().end());
      EXPECT_EQ(it->second, c.written);
    } else {
      EXPECT_EQ(it, TestWrittenSettings().end());
    }
  }
}

TEST_F(SequenceFadesUpkeepTest, TransitionsOfPartedClipsGo) {
  const LHandle a = PlaceNew(kTrackVideo, 0, 2000);
  const LHandle b = PlaceNew(kTrackVideo, 1000, 2000);
  const LHandle joined = Join(a, 1000, 500)->GetHandle();
  s.ValidateFadesAndTransitions();
  EXPECT_NE(s.FindTransition(joined), nullptr);
  // The position is written directly, so the transition stays attached although its clips no
  // longer touch, and only the validation can notice.
  s.FindTrackClip(b)->position = 5000;  // moved away
  s.ValidateFadesAndTransitions();
  EXPECT_EQ(s.FindTransition(joined), nullptr);
  EXPECT_EQ(Clip(a)->GetTransitionHandle(), 0u);
  EXPECT_EQ(s.FindTransition(0), nullptr);
}

TEST_F(SequenceFadesUpkeepTest, RemovingATransitionMeetsAtItsMiddle) {
  const LHandle a = PlaceNew(kTrackVideo, 0, 4000);
  const LHandle b = PlaceNew(kTrackVideo, 2000, 4000);  // overlaps a by 2000
  s.FindTrackClip(a)->trimmed = s.FindTrackClip(b)->trimmed = true;
  const LHandle joined = Join(a, 2000, 2000)->GetHandle();
  LTrack* track = nullptr;
  LTrackClip* clip = s.FindTrackClip(a, &track);
  // The transition runs from 4000 - 2000 = 2000 to 4000. Both clips are cut at its middle, 3000,
  // so they meet without overlap or gap.
  s.RemoveTransitionAfter(*track, *clip);
  EXPECT_EQ(Clip(a)->GetTimelineEnd(), 3000);
  EXPECT_EQ(Clip(b)->GetPosition(), 3000);
  EXPECT_EQ(s.FindTransition(joined), nullptr);
}

TEST_F(SequenceFadesUpkeepTest, AudioCrossfadeFollowsTheVideoCut) {
  const LHandle a = PlaceNew(kTrackVideo, 0, 2000);
  const LHandle b = PlaceNew(kTrackVideo, 1500, 2000);
  const LHandle a2 = PlaceNew(kTrackAudio, 0, 2000);
  PlaceNew(kTrackAudio, 1500, 2000);
  // This link is how the audio clip that gets the crossfade is found from the video clip.
  s.FindTrackClip(a)->SetLinkedClip(a2);
  s.FindTrackClip(a2)->SetLinkedClip(a);
  (void)b;
  const LTransition* video = Join(a, 1000, 500);
  s.SyncAudioCrossfade(video, *Clip(a));
  const LTransition* audio = s.FindTransition(Clip(a2)->GetTransitionHandle());
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->GetType(), kTransitionAudioFade);
  EXPECT_EQ(audio->duration, 1000);
  EXPECT_EQ(audio->durationA, 500);
  // Duration and durationA are taken from the video transition, but durationB is worked out from
  // the audio clips: the fade ends at 2500 and the second sound starts at 1500.
  EXPECT_EQ(audio->durationB, 1000);  // 2000 + 1000 - 500 - 1500
  // Passing no video transition takes the audio crossfade away again.
  s.SyncAudioCrossfade(nullptr, *Clip(a));
  EXPECT_EQ(Clip(a2)->GetTransitionHandle(), 0u);
}

TEST_F(SequenceFadesUpkeepTest, ResizingKeepsTheMiddle) {
  struct Case {
    int64_t length;
    int64_t duration, durationA, durationB, endA;
  };
  const Case cases[] = {
      {2000, 2000, 2000, 1500, 4500},  // longer: clip A reaches on to the new end
      {400, 400, 400, 700, 3700},      // shorter: clip A ends at its new end
  };
  for (const Case& c : cases) {
    LSequence fresh;
    seq = &fresh;
    const LHandle a = PlaceNew(kTrackVideo, 0, 6000);
    const LHandle b = PlaceNew(kTrackVideo, 3000, 4000);
    LTrackClip* clipA = fresh.FindTrackClip(a);
    clipA->trimmed = true;
    // Clip a now ends at 4000 but has media up to 6000, which leaves it material to grow into when
    // the transition gets longer.
    clipA->out = 4000;
    fresh.FindTrackClip(b)->trimmed = true;
    const LHandle joined = Join(a, 1000, 1000)->GetHandle();
    // The transition covers 3000 to 4000, so its middle is 3500. A length of 2000 gives 2500 to
    // 4500, and 400 gives 3300 to 3700. Clip a ends where the transition ends, and durationB is
    // that end less the start of b at 3000: 1500 or 700.
    fresh.ResizeTransition(*fresh.FindTransition(joined), *fresh.FindTrackClip(a), c.length);
    const LTransition* t = fresh.FindTransition(joined);
    EXPECT_EQ(t->duration, c.duration) << c.length;
    EXPECT_EQ(t->durationA, c.durationA) << c.length;
    EXPECT_EQ(t->durationB, c.durationB) << c.length;
    EXPECT_EQ(Clip(a)->GetTimelineEnd(), c.endA) << c.length;
  }
}

}  // namespace
