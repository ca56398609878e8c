// Video cache ids of a sequence: copies taking their own ids, renewals after
// edits, the output shape, and choosing the next background render.
#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "RenderDoubles.h"
#include "project/Project.h"
#include "project/sequence/HandleMap.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

// Gives clips, transitions and the sequence hand-picked video cache ids, runs one id operation,
// then checks which ids were kept, replaced or set to 0. The `cache` double stands in for the real
// cache: tests set its per-id flags to mark ids rendered or queued, and read back what was
// scheduled or submitted and whether it was woken. An id without a flag counts as not yet
// rendered, which decides both what a copy must replace and what may be picked as the next job.
class SequenceCacheIdsTest : public RenderProjectTest {
 protected:
  LTrackClip* Clip(LSequence& s, LHandle h) { return s.FindTrackClip(h); }
};

TEST_F(SequenceCacheIdsTest, CopiesMapUnrenderedIdsOnce) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  const LHandle a = PlaceNewClip(p, s, kTrackVideo, 0, 1000);
  const LHandle b = PlaceNewClip(p, s, kTrackVideo, 1000, 1000);
  const LHandle c = PlaceNewClip(p, s, kTrackVideo, 2000, 1000);
  Clip(s, a)->cacheIdNoEffects = 20;
  Clip(s, b)->cacheIdNoEffects = 20;  // shared and not rendered
  Clip(s, c)->cacheIdNoEffects = 30;  // rendered
  cache.flags[30] = kVideoCacheRendered;
  AddEffect(Clip(s, c)->GetEffectChain(), 2);
  Clip(s, c)->cacheIdWithEffects = 31;

  LCacheIdRemap map;
  // One map serves the whole call, so an old id met a second time gets the replacement chosen the
  // first time. Clips a and b both carry 20 and must still share one id afterwards, while 30 stays
  // because its picture is already rendered.
  s.RemapCacheIdsForCopy(map);
  const uint16_t mapped = Clip(s, a)->cacheIdNoEffects;
  EXPECT_NE(mapped, 20);
  EXPECT_NE(mapped, 0);
  EXPECT_EQ(Clip(s, b)->cacheIdNoEffects, mapped);
  EXPECT_EQ(Clip(s, c)->cacheIdNoEffects, 30);
  EXPECT_NE(Clip(s, c)->cacheIdWithEffects, 31);  // the id shown with effects, not rendered
}

TEST_F(SequenceCacheIdsTest, OutputShapeWithoutVideoContentClearsTheIds) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  s.cacheIdNoEffects = 3;
  s.cacheIdWithEffects = 4;
  s.hdCacheId = 5;
  s.SetOutputShape(4, 3, 1, true);
  EXPECT_EQ(s.aspectNum, 4);
  EXPECT_EQ(s.resizeType, 1);
  EXPECT_EQ(s.cacheIdNoEffects, 0);
  EXPECT_EQ(s.cacheIdWithEffects, 0);
  EXPECT_EQ(s.hdCacheId, 0);
  // The old ids are handed to the cache before they are lost, in the order without effects, with
  // effects, HD.
  EXPECT_EQ(cache.scheduled, (std::vector<uint16_t>{3, 4, 5}));

  // With content worth caching (two video tracks) all three are renewed.
  s.AddTrack(kTrackVideo);
  PlaceNewClip(p, s, kTrackVideo, 0, 1000);
  s.SetOutputShape(16, 9, 0, true);
  EXPECT_NE(s.cacheIdNoEffects, 0);
  EXPECT_NE(s.hdCacheId, 0);
}

TEST_F(SequenceCacheIdsTest, RenewingAClipRenewsItsTransitions) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  const LHandle a = PlaceNewClip(p, s, kTrackVideo, 0, 2000);
  const LHandle b = PlaceNewClip(p, s, kTrackVideo, 2000, 2000);
  LTrack* track = s.FindTrack(s.FindTrackOfClip(a));
  LTransition* x = track->SetTransitionAfter(a, CreateTransition(kTransitionCrossFade));
  ASSERT_NE(x, nullptr);
  x->cacheId = 9;
  Clip(s, b)->cacheIdWithEffects = 8;
  // The transition is attached to clip a, but b is its other side. Its cached picture would be
  // stale after a change to b, so renewing b has to reach back to it.
  s.RenewCacheIdsOfClip(b);
  EXPECT_NE(Clip(s, b)->cacheIdWithEffects, 8);
  EXPECT_NE(s.FindTransition(x->GetHandle())->cacheId, 9);
  EXPECT_GT(cache.wakes, 0);
}

TEST_F(SequenceCacheIdsTest, NextCacheJob) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  const LCacheJobOptions options{640, 360, true};
  uint16_t submitted = 0;
  EXPECT_FALSE(s.PickNextCacheJob(&p, options, false, 0, &submitted));  // nothing at all

  // The later clip is placed first, so the order of placing cannot explain the choice: the clips
  // end at 6000 and 1000, and id 12 of the earlier one wins.
  const LHandle late = PlaceNewClip(p, s, kTrackVideo, 5000, 1000);
  const LHandle early = PlaceNewClip(p, s, kTrackVideo, 0, 1000);
  Clip(s, late)->cacheIdNoEffects = 11;
  Clip(s, early)->cacheIdNoEffects = 12;
  EXPECT_TRUE(s.PickNextCacheJob(&p, options, true, 0, &submitted));
  EXPECT_EQ(submitted, 12);  // the clip ending first
  EXPECT_TRUE(Clip(s, early)->cacheNoEffectsFullSize);
  ASSERT_EQ(cache.submitted.size(), 1u);
  EXPECT_EQ(TestNode::Chain(cache.submitted[0].source), "size 640x360");  // without effects: its content scaled

  // A requested id is rendered whatever else waits.
  EXPECT_TRUE(s.PickNextCacheJob(&p, options, false, 11, &submitted));
  // Id 11 belongs to the clip ending at 6000, which the normal order would leave until last.
  EXPECT_EQ(submitted, 11);

  // Queued ids are left alone: nothing is left.
  cache.flags[11] = cache.flags[12] = kVideoCacheQueued;
  EXPECT_FALSE(s.PickNextCacheJob(&p, options, false, 0, &submitted));
}

// The lone clip covers 0 to 1000. The other two cover 3000 to 4000 and 3500 to 4500 on different
// tracks, so they overlap. Between these two the earlier end decides, 4000 before 4500, which
// gives id 2.
TEST_F(SequenceCacheIdsTest, ClipsOverlappingOtherTracksComeFirst) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  s.AddTrack(kTrackVideo);
  const LHandle alone = PlaceNewClip(p, s, kTrackVideo, 0, 1000);
  const LHandle under = PlaceNewClip(p, s, kTrackVideo, 3000, 1000);
  TestClip* media = AddMedia(p, kClipVideo, u"over", 1000);
  const LHandle over = Place(p, s, *media, kTrackVideo, 3500, 1);
  Clip(s, alone)->cacheIdNoEffects = 1;
  Clip(s, under)->cacheIdNoEffects = 2;
  Clip(s, over)->cacheIdNoEffects = 3;
  uint16_t submitted = 0;
  EXPECT_TRUE(s.PickNextCacheJob(&p, LCacheJobOptions{}, false, 0, &submitted));
  EXPECT_EQ(submitted, 2);  // overlapping, though the lone clip ends first
}

TEST_F(SequenceCacheIdsTest, TransitionEndingFirstIsRenderedOverItsSpan) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  const LHandle a = PlaceNewClip(p, s, kTrackVideo, 0, 2000);
  const LHandle b = PlaceNewClip(p, s, kTrackVideo, 1500, 2000);
  LTransition* x = s.FindTrack(s.FindTrackOfClip(a))->SetTransitionAfter(a, CreateTransition(kTransitionCrossFade));
  // The transition begins durationA before the end of clip a, at 2000 - 500 = 1500, and lasts 500.
  // It ends at 2000, ahead of clip b at 3500, so id 40 goes before 41, and the submitted window
  // reads 1500+500.
  x->durationA = 500;
  x->durationB = 0;
  x->duration = 500;
  x->cacheId = 40;
  Clip(s, b)->cacheIdNoEffects = 41;
  uint16_t submitted = 0;
  EXPECT_TRUE(s.PickNextCacheJob(&p, LCacheJobOptions{}, false, 0, &submitted));
  EXPECT_EQ(submitted, 40);
  ASSERT_EQ(cache.submitted.size(), 1u);
  // No size given: the sequence's aspect (its clips have none, so 768 : 432).
  EXPECT_EQ(TestNode::Chain(cache.submitted[0].source), "limit 60 < window 1500+500 < transition 768x432");
}

TEST_F(SequenceCacheIdsTest, OriginalsGiveTheirIdsWithoutEffects) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  TestClip* media = AddMedia(p, kClipVideo, u"v", 1000);
  const LHandle placed = Place(p, s, *media, kTrackVideo, 0);
  const LHandle sound = PlaceNewClip(p, s, kTrackAudio, 0, 1000);
  Clip(s, placed)->cacheIdWithEffects = 7;
  LHandleMap table;
  // The table is keyed by the handle of the original clip, not of the placed one, and is sealed
  // after the last entry and before it is used.
  table.Add(media->GetHandle(), 55);
  table.Seal();
  s.TakeNoEffectsIdsFromOriginals(table);
  EXPECT_EQ(Clip(s, placed)->cacheIdNoEffects, 55);
  // The id with effects is replaced as well, since the picture it stood for was built on the
  // former content.
  EXPECT_NE(Clip(s, placed)->cacheIdWithEffects, 7);
  // The sound comes from another original that has no entry in the table, so its id stays 0.
  EXPECT_EQ(Clip(s, sound)->cacheIdNoEffects, 0);
  LClipRefList clips;
  s.CollectClipsWithNoEffectsId(clips, 55);
  ASSERT_FALSE(clips.IsEmpty());
  EXPECT_EQ(clips.First()->clip->GetHandle(), placed);
}

}  // namespace
