// Project-wide refreshes: cache ids after Undo, shared source ids, nested
// sequence lengths, the next cache job and clip speed changes.
#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "RenderDoubles.h"
#include "project/Project.h"
#include "project/SpeedGrain.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

using ProjectRefreshTest = RenderProjectTest;

// Clips a and b share the stale id 20, so both must get the same replacement and
// services.lastCacheId moves by one, not two. Id 21 survives because the cache has a rendered flag
// for it; an id without a flag counts as stale.
TEST_F(ProjectRefreshTest, RenewCacheIdsReplacesOnlyStaleIdsOncePerOldId) {
  LProject p;
  TestClip* a = AddMedia(p, kClipVideo, u"a");
  TestClip* b = AddMedia(p, kClipVideo, u"b");
  TestClip* c = AddMedia(p, kClipVideo, u"c");
  a->cacheIdNoEffects = b->cacheIdNoEffects = 20;  // stale, shared
  c->cacheIdNoEffects = 21;
  cache.flags[21] = kVideoCacheRendered;
  // The sequence already has the aspect passed below, as 1920 * 9 = 1080 * 16 = 17280, so an
  // aspect change cannot add to the ids counted here.
  p.GetCurrentSequence()->aspectNum = 16;
  p.GetCurrentSequence()->aspectDen = 9;
  const uint16_t before = services.lastCacheId;
  p.RenewCacheIds(1920, 1080, true);
  EXPECT_NE(a->cacheIdNoEffects, 20);
  EXPECT_EQ(b->cacheIdNoEffects, a->cacheIdNoEffects);
  EXPECT_EQ(c->cacheIdNoEffects, 21);
  EXPECT_EQ(services.lastCacheId, before + 1);  // one new id for the one stale id

  // Everything valid: nothing allocated.
  cache.flags[a->cacheIdNoEffects] = kVideoCacheRendered;
  p.RenewCacheIds(1920, 1080, true);
  EXPECT_EQ(services.lastCacheId, before + 1);
}

TEST_F(ProjectRefreshTest, SequenceAspectChangeRenewsItsIds) {
  struct Case {
    int32_t w, h;
    bool renew;
    bool keeps;
    bool fullSizeCleared;
  };
  // 1920x1080 is 16:9, so both ids stay. 4:3 differs (4 * 9 = 36, 3 * 16 = 48): with renew both
  // ids are replaced by others, without it hdCacheId drops to 0.
  const Case cases[] = {{1920, 1080, true, true, false}, {4, 3, true, false, false}, {4, 3, false, false, true}};
  for (const Case& k : cases) {
    LProject p;
    LSequence& s = *p.GetCurrentSequence();
    s.aspectNum = 16;
    s.aspectDen = 9;
    s.cacheIdNoEffects = 30;
    s.hdCacheId = 31;
    // Both ids are flagged as rendered, so they are not stale and only the aspect can make the
    // call change them.
    cache.flags = {{30, kVideoCacheRendered}, {31, kVideoCacheRendered}};
    p.RenewCacheIds(k.w, k.h, k.renew);
    EXPECT_EQ(s.cacheIdNoEffects == 30, k.keeps) << k.w;
    EXPECT_EQ(s.hdCacheId == 31, k.keeps) << k.w;
    EXPECT_EQ(s.hdCacheId == 0, k.fullSizeCleared) << k.w;
    // The new aspect is stored even when renew is false, as the third case shows.
    if (!k.keeps) EXPECT_EQ(s.aspectNum, k.w);
  }
}

TEST_F(ProjectRefreshTest, ClipsOfOneFileShareTheirSourceId) {
  LProject p;
  TestClip* a = AddMedia(p, kClipImage, u"a", 1000, u"/m/pic.png");
  TestClip* b = AddMedia(p, kClipImage, u"b", 1000, u"/m/pic.png");
  a->decodeCache = b->decodeCache = true;
  LHandleArray handles;
  AppendToHandleArray(handles, a->GetHandle());
  AppendToHandleArray(handles, b->GetHandle());
  // The call empties the list it is given, so a caller that still needs the handles must keep its
  // own copy.
  p.ShareSourceCacheIds(handles);
  EXPECT_NE(a->cacheIdNoEffects, 0);
  EXPECT_EQ(b->cacheIdNoEffects, a->cacheIdNoEffects);
  EXPECT_EQ(handles.used, 0u);
}

TEST_F(ProjectRefreshTest, ShortenedNestedSequenceRefitsItsTrackClips) {
  LProject p;
  LSequence& outer = *p.GetCurrentSequence();
  auto* inner = new LSequence();
  p.ResolveClipFolder(&inner->folder, kClipSequence);
  p.AddClip(inner);
  const LHandle content = PlaceNewClip(p, *inner, kTrackVideo, 0, 10000);
  inner->UpdateLength(true);
  const LHandle shown = Place(p, outer, *inner, kTrackVideo, 0);
  LTrackClip* tc = outer.FindTrackClip(shown);
  ASSERT_NE(tc, nullptr);
  tc->SetIn(6000);
  tc->SetOut(9000);
  // Only the content of inner gets shorter here. RefreshSequence has to carry the new length of
  // 5000 to the clip in outer that shows it.
  inner->FindTrackClip(content)->SetOut(5000);
  p.RefreshSequence(inner->GetHandle());
  // Looked up again by handle, so the checks do not depend on the earlier pointer outliving the
  // refresh.
  tc = outer.FindTrackClip(shown);
  EXPECT_EQ(tc->GetLength(), 5000);
  // In and out, 6000 and 9000, both lie past the new end. Out is pulled back to 5000 and in to
  // 4999, which leaves a clip of length 1 rather than an empty one.
  EXPECT_EQ(tc->GetIn(), 4999);
  EXPECT_EQ(tc->GetOut(), 5000);

  // The sequences showing it are marked.
  tc->modified = false;
  p.MarkSequenceUsersModified(inner->GetHandle());
  EXPECT_TRUE(outer.FindTrackClip(shown)->modified);
}

TEST_F(ProjectRefreshTest, NextCacheJobFalseWhenNothingIsLeft) {
  LProject p;
  const LCacheJobOptions options{};
  EXPECT_FALSE(p.QueueNextCacheJob(options, false, 0));
  TestClip* a = AddMedia(p, kClipVideo, u"a");
  a->cacheIdNoEffects = 50;
  EXPECT_TRUE(p.QueueNextCacheJob(options, true, 0));
  ASSERT_EQ(cache.submitted.size(), 1u);
  EXPECT_EQ(cache.submitted[0].id, 50);
  EXPECT_TRUE(cache.submitted[0].isVideo);
  EXPECT_TRUE(a->cacheNoEffectsFullSize);
  // Once id 50 is flagged as queued, the clip is no longer work to do, so the next call returns
  // false instead of submitting it twice.
  cache.flags[50] = kVideoCacheQueued;
  EXPECT_FALSE(p.QueueNextCacheJob(options, false, 0));
}

TEST_F(ProjectRefreshTest, SpeedChanges) {
  {
    LProject p;
    LSequence& s = *p.GetCurrentSequence();
    const LHandle h = PlaceNewClip(p, s, kTrackVideo, 0, 10000);
    LTrackClip* clip = s.FindTrackClip(h);
    // A speed of zero is refused, and the refusal leaves the clip's old speed in place.
    EXPECT_FALSE(p.SetClipSpeed(*clip, 0.0, false, false));
    EXPECT_DOUBLE_EQ(clip->GetEffectChain().GetSpeed(), 1.0);
  }
  {
    // Twice as fast: the length halves, the times halve, the next clip closes up.
    LProject p;
    LSequence& s = *p.GetCurrentSequence();
    const LHandle h = PlaceNewClip(p, s, kTrackVideo, 0, 10000);
    const LHandle next = PlaceNewClip(p, s, kTrackVideo, 6000, 1000);
    LTrackClip* clip = s.FindTrackClip(h);
    clip->SetIn(2000);
    clip->SetOut(8000);
    // After the trim the first clip covers 8000 - 2000 = 6000, so next is set to start exactly
    // where it ends.
    s.FindTrackClip(next)->SetTimelinePosition(6000);
    ASSERT_TRUE(p.SetClipSpeed(*s.FindTrackClip(h), 2.0, false, false));
    clip = s.FindTrackClip(h);
    EXPECT_EQ(clip->GetLength(), 5000);
    EXPECT_EQ(clip->GetIn(), 1000);
    EXPECT_EQ(clip->GetOut(), 4000);
    // The sped-up clip now covers 4000 - 1000 = 3000, and next moves up to that point, so no gap
    // opens.
    EXPECT_EQ(s.FindTrackClip(next)->GetPosition(), 3000);
  }
  {
    // Backwards: the same length, the times mirrored.
    LProject p;
    TestClip* media = AddMedia(p, kClipAudio, u"a", 10000);
    media->SetIn(1000);
    media->SetOut(7000);
    media->sampleRate = 0;  // no stretch rounding
    ASSERT_TRUE(p.SetClipSpeed(*media, -1.0, false, false));
    EXPECT_EQ(media->GetLength(), 10000);
    // Mirroring swaps the two ends: in becomes 10000 - 7000 = 3000 and out becomes 10000 - 1000 =
    // 9000.
    EXPECT_EQ(media->GetIn(), 3000);
    EXPECT_EQ(media->GetOut(), 9000);
  }
}

}  // namespace

namespace {

TEST(SpeedGrain, RoundsToTheStretchSteps) {
  // 0.501 * 256 = 128.256 rounds to 128, and 128 / 256 = 0.5.
  EXPECT_DOUBLE_EQ(RoundSpeedToStretchGrain(0.501, 1000, 44100), 0.5);    // steps of 1/256
  EXPECT_DOUBLE_EQ(RoundSpeedToStretchGrain(-2.001, 1000, 44100), -2.0);  // the sign stays
  EXPECT_DOUBLE_EQ(RoundSpeedToStretchGrain(0.501, 1000, 0), 0.501);      // no rate: unchanged
  EXPECT_DOUBLE_EQ(RoundSpeedToStretchGrain(0.0, 1234, 44100), 1234.0);   // zero gives the length
  // Rounding must not turn a slow speed into 0, which SetClipSpeed refuses.
  EXPECT_DOUBLE_EQ(RoundSpeedToStretchGrain(0.01, 1000, 256), 0.01);      // rounds to 0: unchanged
}

}  // namespace
