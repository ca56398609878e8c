/*
 * Checks how render cache ids are handed out after a load and renewed once they are stale. Both
 * operations work on a whole project: ids of media clips, of their placements on tracks, of
 * transitions and of the sequence are looked at together, because a placement that renders the
 * same picture as its media must carry the same id. New ids are drawn from the counter in the
 * fixture's services, and 0 means that no id is assigned.
 */
#include "project/file/RenderCacheIds.h"

#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "project/ArrayAppend.h"
#include "project/Project.h"
#include "project/sequence/Transition.h"

namespace {

class RenderCacheIdsTest : public OpenProjectTest {};

TEST_F(RenderCacheIdsTest, TrackClipsShowingTheirMediaUnchangedShareItsId) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* media = AddMedia(p, kClipVideo, u"v");
  AddEffect(media->GetEffectChain(), 5);
  TestClip* kept = AddMedia(p, kClipVideo, u"k");
  kept->cacheIdWithEffects = 9;
  const LHandle same1 = Place(p, *s, *media, kTrackVideo, 0);
  const LHandle same2 = Place(p, *s, *media, kTrackVideo, 20000);
  const LHandle other = Place(p, *s, *media, kTrackVideo, 40000);
  AddEffect(s->FindTrackClip(other)->GetEffectChain(), 6);
  LTransition* t = CreateTransition(2);
  s->FindTrack(TrackOf(*s, kTrackVideo))->SetTransitionAfter(same1, t);
  // Clears the placements' ids so that the ones checked below can only come from the assignment
  // pass.
  for (LHandle h : {same1, same2, other}) s->FindTrackClip(h)->cacheIdWithEffects = 0;

  AssignCacheIdsAfterLoad(p);
  const uint16_t id = media->GetCacheIdWithEffects();
  EXPECT_NE(id, 0);
  EXPECT_EQ(s->FindTrackClip(same1)->GetCacheIdWithEffects(), id);
  EXPECT_EQ(s->FindTrackClip(same2)->GetCacheIdWithEffects(), id);
  EXPECT_NE(s->FindTrackClip(other)->GetCacheIdWithEffects(), id);
  EXPECT_NE(s->FindTrackClip(other)->GetCacheIdWithEffects(), 0);
  // The transition renders a picture of its own and so gets an id too.
  EXPECT_NE(s->FindTrack(TrackOf(*s, kTrackVideo))->GetTransitions()->GetCacheId(), 0);
  EXPECT_EQ(kept->GetCacheIdWithEffects(), 9);
}

TEST_F(RenderCacheIdsTest, ASequenceGetsANoEffectsIdOnlyWithTwoVideoTracks) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* media = AddMedia(p, kClipVideo, u"v");
  Place(p, *s, *media, kTrackVideo, 0);
  AssignCacheIdsAfterLoad(p);
  EXPECT_EQ(s->GetCacheIdNoEffects(), 0);
  s->AddTrack(kTrackVideo);
  AssignCacheIdsAfterLoad(p);
  EXPECT_NE(s->GetCacheIdNoEffects(), 0);
}

TEST_F(RenderCacheIdsTest, StaleIdsAreRenewedOncePerDistinctId) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* a = AddMedia(p, kClipVideo, u"a");
  TestClip* b = AddMedia(p, kClipVideo, u"b");
  TestClip* c = AddMedia(p, kClipVideo, u"c");
  a->cacheIdWithEffects = 7;
  b->cacheIdNoEffects = 12;
  c->cacheIdWithEffects = 8;
  const LHandle placed = Place(p, *s, *a, kTrackVideo, 0);
  s->FindTrackClip(placed)->cacheIdWithEffects = 7;
  s->hdCacheId = 12;
  LArray<uint16_t> stale;
  // The 0 must not match clips without an id, and the second 7 must not draw another one.
  for (uint16_t id : {7, 0, 7, 12}) AppendToArray(stale, id);
  services.lastCacheId = 200;
  RekeyStaleCacheIds(p, stale);
  EXPECT_EQ(services.lastCacheId, 202);  // two new ids
  // The media clip and its placement both held 7, so they move to 201 together; 12 becomes 202.
  EXPECT_EQ(a->GetCacheIdWithEffects(), 201);
  EXPECT_EQ(s->FindTrackClip(placed)->GetCacheIdWithEffects(), 201);
  EXPECT_EQ(b->GetCacheIdNoEffects(), 202);
  EXPECT_EQ(b->GetCacheIdWithEffects(), 0);
  EXPECT_EQ(c->GetCacheIdWithEffects(), 8);
  // The sequence held the stale 12 as well, but this id is cleared instead of being replaced by
  // 202.
  EXPECT_EQ(s->hdCacheId, 0);
}

}  // namespace
