/*
 * Numbers the objects of the current project state for the render cache. After a load, one pass
 * gives ids to the clips and notes them in a table sorted by handle; a second pass over the video
 * tracks looks up each placed clip's original there, so that both can use the same cached frames.
 * Rekeying works on two parallel arrays, the sorted stale ids and their replacements, which are
 * applied to clips and tracks alike.
 */
#include "project/file/RenderCacheIds.h"

#include <algorithm>

#include "project/ArrayAppend.h"
#include "project/ClipServices.h"
#include "project/Project.h"
#include "project/clips/Clip.h"
#include "project/sequence/Sequence.h"

namespace {

// One row for each clip that received an id in the first pass. The clip pointer is borrowed and
// used only during the call, to compare effect chains.
struct LMediaIds {
  LHandle handle = 0;
  const LClip* clip = nullptr;
  uint16_t render = 0;
  uint16_t noEffects = 0;
};

LSequence* AsSequence(LClip* clip) {
  return clip->GetType() == kClipSequence ? static_cast<LSequence*>(clip) : nullptr;
}

}  // namespace

void AssignCacheIdsAfterLoad(LProject& project) {
  LProjectState& state = *project.GetCurrentState();
  LArray<LMediaIds> records;
  for (LClip* c = state.clips; c; c = c->next) {
    uint16_t given = 0;
    if (c->cacheIdNoEffects == 0) {
      bool separate = c->NeedsDecodeCache(&project);
      // A sequence that needs no decode cache still gets its own id when it holds a clip and has
      // more than one video track.
      if (!separate && c->GetType() == kClipSequence) {
        bool holdsClip = false;
        int32_t videoTracks = 0;
        c->CountTracksForVideoCache(&holdsClip, &videoTracks);
        separate = holdsClip && videoTracks > 1;
      }
      if (separate) given = c->cacheIdNoEffects = AllocVideoCacheId();
    }
    bool record = given != 0;
    if (c->cacheIdWithEffects == 0 && c->GetEffectChain().IsActive()) {
      c->cacheIdWithEffects = AllocVideoCacheId();
      record = record || c->cacheIdWithEffects != 0;
    }
    // Clips that got nothing new leave no row, so the second pass does not touch their placed
    // clips' ids on their account.
    if (record) AppendToArray(records, LMediaIds{c->GetHandle(), c, c->cacheIdWithEffects, c->cacheIdNoEffects});
  }
  std::sort(records.items, records.items + records.used,
            [](const LMediaIds& a, const LMediaIds& b) { return a.handle < b.handle; });

  for (LClip* c = state.clips; c; c = c->next) {
    LSequence* sequence = AsSequence(c);
    if (!sequence) continue;
    for (LTrack* t = sequence->GetTracks(); t; t = t->next) {
      if (t->GetKind() != kTrackVideo) continue;
      for (LTrackClip* placed = t->GetClips(); placed; placed = placed->NextClip()) {
        const LHandle original = placed->GetOriginalClipHandle();
        const LMediaIds* found = std::lower_bound(records.items, records.items + records.used, original,
                                                  [](const LMediaIds& r, LHandle h) { return r.handle < h; });
        // lower_bound gives the first handle not below the wanted one, which may be the end or
        // another clip's row, so both are ruled out before use.
        if (found == records.items + records.used || found->handle != original) found = nullptr;
        if (found) {
          placed->cacheIdNoEffects = found->noEffects;
          // Frames with effects can be shared only when both chains are equal; otherwise the
          // placed clip falls through and gets its own id if it has active effects.
          if (found->render != 0 && found->clip->GetEffectChain().Equals(placed->GetEffectChain())) {
            placed->cacheIdWithEffects = found->render;
            continue;
          }
        }
        if (placed->cacheIdWithEffects == 0 && placed->GetEffectChain().IsActive())
          placed->cacheIdWithEffects = AllocVideoCacheId();
      }
      for (LTransition* x = t->GetTransitions(); x; x = x->next)
        if (x->cacheId == 0) x->cacheId = AllocVideoCacheId();
    }
  }
}

void RekeyStaleCacheIds(LProject& project, LArray<uint16_t>& staleIds) {
  // Sorting first and dropping repeats and 0 gives the set the renumbering
  // uses, in the order it allocates.
  std::sort(staleIds.items, staleIds.items + staleIds.used);
  staleIds.used = static_cast<uint64_t>(std::unique(staleIds.items, staleIds.items + staleIds.used) - staleIds.items);
  // After sorting and dropping repeats, 0 can stand only once and only in front: {7, 0, 3, 7}
  // becomes {0, 3, 7}, then {3, 7}.
  if (staleIds.used && staleIds[0] == 0) {
    for (uint64_t i = 1; i < staleIds.used; ++i) staleIds[i - 1] = staleIds[i];
    --staleIds.used;
  }
  if (staleIds.used == 0) return;
  LArray<uint16_t> fresh;
  fresh.SetCapacity(staleIds.used);
  // Without room for the replacements nothing is renumbered, so no object is left half changed.
  if (!fresh.items) return;
  for (uint64_t i = 0; i < staleIds.used; ++i) fresh[fresh.used++] = AllocVideoCacheId();

  const uint16_t* oldIds = staleIds.items;
  const uint64_t count = staleIds.used;
  for (LClip* c = project.GetCurrentState()->clips; c; c = c->next) {
    c->RemapCacheIds(oldIds, count, fresh.items);
    LSequence* sequence = AsSequence(c);
    if (!sequence) continue;
    // The binary search depends on the sorting done above.
    if (std::binary_search(oldIds, oldIds + count, sequence->hdCacheId)) sequence->hdCacheId = 0;
    for (LTrack* t = sequence->GetTracks(); t; t = t->next) t->RemapCacheIds(oldIds, count, fresh.items);
  }
}
