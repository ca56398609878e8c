// The video cache ids a sequence uses, for the render cache's clean-up.
#include "project/sequence/Sequence.h"

namespace {

void Mark(uint8_t* bitmap, uint16_t id) { bitmap[id / 8] |= static_cast<uint8_t>(1u << (id % 8)); }

}  // namespace

void LSequence::MarkUsedCacheIds(uint8_t* bitmap) const {
  for (const LTrack* t = tracks; t; t = t->next) {
    if (t->kind != kTrackVideo) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) Mark(bitmap, c->GetCacheIdWithEffects());
    for (const LTransition* x = t->GetTransitions(); x; x = x->next) Mark(bitmap, x->cacheId);
  }
  Mark(bitmap, cacheIdWithEffects);
  Mark(bitmap, cacheIdNoEffects);
  Mark(bitmap, hdCacheId);
}
