// Refreshes that carry an edit across the whole current state: video cache
// ids after Undo and Redo and after clip edits, the sequences showing a
// changed sequence, and sequence lengths.
#include "base/containers/CheckedAlloc.h"
#include "project/ArrayAppend.h"
#include "project/ClipServices.h"
#include "project/Project.h"
#include "project/VideoCache.h"
#include "project/sequence/HandleMap.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

LSequence* AsSequence(LClip* clip) {
  return clip && clip->GetType() == kClipSequence ? static_cast<LSequence*>(clip) : nullptr;
}

// Compares by cross-multiplying, in 64 bits so large sizes do not overflow: 16:9 against 1920x1080
// gives 9 * 1920 = 1080 * 16 = 17280, the same shape. A pair with a zero counts as unset; two
// unset pairs match, one unset pair does not.
bool SameAspect(int32_t num, int32_t den, int32_t w, int32_t h) {
  const bool setA = num != 0 && den != 0, setB = w != 0 && h != 0;
  if (setA != setB) return false;
  return !setA || static_cast<int64_t>(den) * w == static_cast<int64_t>(h) * num;
}

// The sequences showing any of the list's sequences on a track, added to
// the list (which grows while it is walked), each once.
void AddSequencesShowing(LClip* clips, LArray<LSequence*>& affected) {
  // The bound is read again on each round, so sequences appended below are walked too. If the list
  // starts with C, B shows C and A shows B, then B is added first and A when B's turn comes. The
  // listed check is what ends this for sequences that nest in a loop.
  for (uint64_t i = 0; i < affected.used; ++i) {
    const LHandle shown = affected[i]->GetHandle();
    for (LClip* c = clips; c; c = c->next) {
      LSequence* s = AsSequence(c);
      if (!s || s == affected[i] || !static_cast<const LSequence*>(s)->FindTrackClipOfOriginal(shown)) continue;
      bool listed = false;
      for (uint64_t k = 0; k < affected.used && !listed; ++k) listed = affected[k] == s;
      if (!listed) AppendToArray(affected, s);
    }
  }
}

}  // namespace

// Works in two passes: the first settles the ids of the top-level clips and sequences, the second
// copies the sequences' ids to the track clips showing them. One pass would not do, since a
// sequence can come later in the list than one that shows it.
void LProject::RenewCacheIds(int32_t aspectWidth, int32_t aspectHeight, bool renew) {
  LCacheIdRemap map;
  LHandleMap sequenceIds;
  auto remap = [&map](uint16_t& id, bool force) {
    // Id 0 means there is nothing to renew. A rendered id is kept unless the caller forces it, as
    // happens for a sequence whose aspect changed.
    if (id == 0 || (!force && IsVideoCacheRendered(id))) return;
    bool fresh = false;
    id = map.Map(id, &fresh);
  };
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    bool aspectChanged = false;
    LSequence* s = AsSequence(c);
    if (s) {
      s->RemapCacheIdsForCopy(map);
      // Must be compared before the two fields are overwritten below.
      aspectChanged = !SameAspect(s->aspectNum, s->aspectDen, aspectWidth, aspectHeight);
      if (aspectChanged) {
        s->aspectNum = aspectWidth;
        s->aspectDen = aspectHeight;
      }
      // A rendered id survives while the aspect is the same. Otherwise renew decides between a new
      // id and none.
      if (s->hdCacheId != 0 && (aspectChanged || !IsVideoCacheRendered(s->hdCacheId)))
        s->hdCacheId = renew ? AllocVideoCacheId() : 0;
    }
    remap(c->cacheIdNoEffects, aspectChanged);
    remap(c->cacheIdWithEffects, aspectChanged);
    // The track clips showing the sequence share its frames: they take the
    // id it has now, not the stale one it had before this pass.
    if (s) sequenceIds.Add(s->GetHandle(), s->cacheIdNoEffects);
  }
  sequenceIds.Seal();
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    LSequence* s = AsSequence(c);
    if (!s) continue;
    auto showsSequence = [](const LTrackClip& t) { return t.sourceKind == kClipSequence; };
    for (LTrack* t = s->GetTracks(); t; t = t->next) {
      if (!t->AnyClip(showsSequence)) continue;
      for (LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip()) {
        if (!showsSequence(*tc)) continue;
        const LHandle id = sequenceIds.Find(tc->GetOriginalClipHandle());
        // Zero covers both a sequence that is not in the map and one without an id; the track clip
        // then keeps what it has.
        if (id == 0) continue;
        tc->cacheIdNoEffects = static_cast<uint16_t>(id);
        if (tc->cacheIdWithEffects != 0) tc->cacheIdWithEffects = AllocVideoCacheId();
      }
    }
  }
}

// Uses up the caller's array: each handle that matches a top-level clip is removed, even if that
// clip needs no decode cache, and handles left at the end matched nothing.
void LProject::ShareSourceCacheIds(LHandleArray& handles) {
  for (LClip* c = GetCurrentState()->clips; c && handles.used > 0; c = c->next) {
    const int64_t index = FindInHandleArray(handles, c->GetHandle());
    if (index < 0) continue;
    RemoveFromHandleArrayAt(handles, static_cast<uint64_t>(index));
    if (!c->NeedsDecodeCache(nullptr)) continue;
    uint16_t shared = 0;
    if (c->IsMediaFileType() && c->GetMediaPath()) {
      LHandleArray sameFile;
      FindClipsByPath(c->GetMediaPath(), sameFile);
      // Takes the first nonzero id among the other clips of the same file. If another clip of that
      // file has id 12, this clip gets 12; if none has an id, a new one is allocated.
      for (uint64_t i = 0; i < sameFile.used && shared == 0; ++i) {
        if (sameFile[i] == c->GetHandle()) continue;
        if (const LClip* other = FindMediaClip(sameFile[i])) shared = other->cacheIdNoEffects;
      }
    }
    c->cacheIdNoEffects = shared != 0 ? shared : AllocVideoCacheId();
  }
}

void LProject::RenewUserCacheIds(int32_t aspectWidth, int32_t aspectHeight, const LClip& clip, LHandle s) {
  // The 0 leaves the track clips' ids without effects as they are.
  RenewUserCacheIdsWithSource(aspectWidth, aspectHeight, clip, s, 0);
}

void LProject::RenewUserCacheIdsWithSource(int32_t aspectWidth, int32_t aspectHeight, const LClip& clip, LHandle s,
                                           uint16_t noEffectsId) {
  // Starts with the sequences that place the clip directly; AddSequencesShowing then extends the
  // list to those that show them, and the last loop reshapes each one once.
  LArray<LSequence*> affected;
  const LHandle shown = clip.GetHandle();
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    LSequence* seq = AsSequence(c);
    if (!seq || !static_cast<const LSequence*>(seq)->FindTrackClipOfOriginal(shown)) continue;
    for (LTrack* t = seq->GetTracks(); t; t = t->next) {
      if (!t->AnyClip([shown](const LTrackClip& tc) { return tc.GetOriginalClipHandle() == shown; })) continue;
      for (LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip()) {
        if (tc->GetOriginalClipHandle() != shown) continue;
        if (noEffectsId != 0) tc->cacheIdNoEffects = noEffectsId;
        // A track clip with no id for its effects does not gain one here.
        if (tc->cacheIdWithEffects != 0) tc->cacheIdWithEffects = AllocVideoCacheId();
        // Transitions joining this track clip on either side get new ids too, since one of their
        // two inputs changed.
        for (LTransition* x = t->GetTransitions(); x; x = x->next)
          if (x->clipA == tc->GetHandle() || x->clipB == tc->GetHandle()) x->cacheId = AllocVideoCacheId();
      }
    }
    AppendToArray(affected, seq);
  }
  AddSequencesShowing(GetCurrentState()->clips, affected);
  for (uint64_t i = 0; i < affected.used; ++i)
    affected[i]->SetOutputShape(aspectWidth, aspectHeight, GetOutputResizeType(), affected[i]->GetHandle() == s);
}

void LProject::InvalidateClipUsers(int32_t aspectWidth, int32_t aspectHeight, const LClip& clip, LHandle s) {
  LArray<LSequence*> chain;
  LClipRefList users;
  CollectSequencesUsing(&clip, users);
  // The cast holds because CollectSequencesUsing appends sequences only.
  for (const LClipRef* r = users.First(); r; r = r->next) AppendToArray(chain, static_cast<LSequence*>(r->clip));
  AddSequencesShowing(GetCurrentState()->clips, chain);
  LHandleMap newIds;
  for (uint64_t i = 0; i < chain.used; ++i) {
    chain[i]->SetOutputShape(aspectWidth, aspectHeight, GetOutputResizeType(), chain[i]->GetHandle() == s);
    // Read after SetOutputShape, so that the map holds the id the sequence has once that call is
    // done.
    newIds.Add(chain[i]->GetHandle(), chain[i]->cacheIdNoEffects);
  }
  newIds.Seal();
  // The sequences of the chain show one another: their track clips take
  // the shown sequence's new frames.
  for (uint64_t i = 0; i < chain.used; ++i)
    for (LTrack* t = chain[i]->GetTracks(); t; t = t->next) {
      auto named = [&newIds](const LTrackClip& tc) { return newIds.Find(tc.GetOriginalClipHandle()) != 0; };
      if (!t->AnyClip(named)) continue;
      for (LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip())
        if (LHandle id = newIds.Find(tc->GetOriginalClipHandle())) tc->cacheIdNoEffects = static_cast<uint16_t>(id);
    }
}

// Follows nesting upwards with a work list. If B shows C and A shows B, starting from C marks B's
// track clips of C, queues B, and then marks A's track clips of B. The seen list queues each
// sequence at most once, so nesting that loops still ends.
void LProject::MarkSequenceUsersModified(LHandle sequenceHandle) {
  LHandleArray work, seen;
  AppendToHandleArray(work, sequenceHandle);
  AppendToHandleArray(seen, sequenceHandle);
  while (work.used > 0) {
    const LHandle shown = work[--work.used];
    for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
      LSequence* s = AsSequence(c);
      if (!s || s->GetHandle() == shown) continue;
      bool marked = false;
      for (LTrack* t = s->GetTracks(); t; t = t->next) {
        if (!t->AnyClip([shown](const LTrackClip& tc) { return tc.GetOriginalClipHandle() == shown; })) continue;
        for (LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip())
          if (tc->GetOriginalClipHandle() == shown) {
            tc->MarkModified();
            marked = true;
          }
      }
      // Checked after the marking: a sequence that shows two changed ones has its track clips of
      // both marked, yet is queued once.
      if (marked && FindInHandleArray(seen, s->GetHandle()) < 0) {
        AppendToHandleArray(seen, s->GetHandle());
        AppendToHandleArray(work, s->GetHandle());
      }
    }
  }
}

// Does nothing for a handle that is not a top-level sequence. The new length goes to the track
// clips showing the sequence; the lengths of the sequences holding those track clips are not
// updated here.
void LProject::RefreshSequence(LHandle sequenceHandle) {
  LSequence* sequence = AsSequence(FindMediaClip(sequenceHandle));
  if (!sequence) return;
  const int64_t length = sequence->UpdateLength(true);
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    LSequence* s = AsSequence(c);
    if (!s) continue;
    for (LTrack* t = s->GetTracks(); t; t = t->next) {
      if (!t->AnyClip([sequenceHandle](const LTrackClip& tc) { return tc.GetOriginalClipHandle() == sequenceHandle; }))
        continue;
      for (LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip()) {
        if (tc->GetOriginalClipHandle() != sequenceHandle) continue;
        tc->SetLength(length);
        // The order keeps in before out. With length 100, in 120 and out 150 become 99 and 100.
        // With in exactly 100 the first test does not fire, out drops to 100, and the last line
        // moves in to 99.
        if (tc->GetIn() > length) tc->SetIn(length - 1);
        if (tc->GetOut() > length) tc->SetOut(length);
        if (tc->GetIn() >= tc->GetOut()) tc->SetIn(tc->GetOut() - 1);
      }
    }
  }
}

void LProject::RefreshAllSequences() {
  // The handles are gathered before the first refresh, and each is looked up again by
  // RefreshSequence. The list belongs to this method, which frees it.
  LHandleItem* sequences = nullptr;
  CollectSequenceHandles(sequences);
  for (const LHandleItem* h = sequences; h; h = h->next) RefreshSequence(h->handle);
  FreeHandleList(sequences);
}
