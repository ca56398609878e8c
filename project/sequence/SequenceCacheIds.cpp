// The video cache ids a sequence uses, for the render cache's clean-up.
#include "project/ClipServices.h"
#include "project/VideoCache.h"
#include "project/sequence/HandleMap.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

// One bit per id, lowest bit first: id 19 sets bit 3 of byte 2. The highest 16-bit id, 65535,
// falls in byte 8191, so the bitmap needs 8192 bytes.
void Mark(uint8_t* bitmap, uint16_t id) { bitmap[id / 8] |= static_cast<uint8_t>(1u << (id % 8)); }

}  // namespace

// Bits are only set, never cleared, so one bitmap can gather the ids of several sequences; the
// caller has to zero it beforehand.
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

// Gives the same new id for the same old id however often it is asked, so clips that shared an id
// still share one afterwards. The flag is true only on the call that allocated the id.
uint16_t LCacheIdRemap::Map(uint16_t old, bool* fresh) {
  *fresh = false;
  if (table_.used == 0) {
    // The table is made on first use, with one entry for each 16-bit id, so no index needs a range
    // check. Zero marks an entry as not mapped yet, hence the clearing.
    table_.SetCapacity(65536);
    if (!table_.items) return old;
    table_.used = 65536;
    for (uint64_t i = 0; i < table_.used; ++i) table_[i] = 0;
  }
  if (table_[old] == 0) {
    const uint16_t id = AllocVideoCacheId();
    // Without a free id the old one is kept, and the entry stays 0 so that a later call tries
    // again.
    if (id == 0) return old;
    table_[old] = id;
    *fresh = true;
  }
  return table_[old];
}

namespace {

// The new id of an id the cache has not rendered; rendered ids stay.
uint16_t RemapUnrendered(uint16_t id, LCacheIdRemap& map) {
  // Zero means no id, and a rendered id still leads to usable frames, so neither is mapped.
  if (id == 0 || IsVideoCacheRendered(id)) return id;
  bool fresh = false;
  const uint16_t mapped = map.Map(id, &fresh);
  if (fresh) WakeVideoCache();
  return mapped;
}

uint16_t Renew() {
  const uint16_t id = AllocVideoCacheId();
  WakeVideoCache();
  return id;
}

// Passes on only real ids whose frames are still outstanding.
void RescheduleUnrendered(uint16_t id) {
  if (id != 0 && !IsVideoCacheRendered(id)) ScheduleVideoCacheRequest(id);
}

}  // namespace

void LSequence::SetOutputShape(int32_t num, int32_t den, int32_t resize, bool keepFullSize) {
  aspectNum = num;
  aspectDen = den;
  resizeType = resize;
  // The old ids are kept because the fields are overwritten below, while the requests for them go
  // out only once the new ids are in place.
  const uint16_t oldNo = cacheIdNoEffects, oldWith = cacheIdWithEffects, oldFull = hdCacheId;
  if (NeedsVideoCache(nullptr)) {
    cacheIdNoEffects = AllocVideoCacheId();
    // The no-effects id is already new here, so a different answer from GetCacheId means the
    // sequence shows another id, and that one must be renewed too.
    if (GetCacheId(nullptr) != cacheIdNoEffects) cacheIdWithEffects = AllocVideoCacheId();
    hdCacheId = keepFullSize ? AllocVideoCacheId() : 0;
  } else {
    cacheIdNoEffects = cacheIdWithEffects = hdCacheId = 0;
  }
  ScheduleVideoCacheRequest(oldNo);
  ScheduleVideoCacheRequest(oldWith);
  ScheduleVideoCacheRequest(oldFull);
}

void LSequence::RenewTransitionCacheIdsOf(LHandle clipHandle) {
  LTrack* track = nullptr;
  if (FindTrackClip(clipHandle, &track)) track->RenewTransitionCacheIds(clipHandle);
}

// A changed clip alters more than its own picture: the transitions on either side of it and the
// sequence as a whole get new ids as well.
void LSequence::RenewCacheIdsOfClip(LHandle clipHandle) {
  LTrack* track = nullptr;
  LTrackClip* clip = FindTrackClip(clipHandle, &track);
  if (!clip) return;
  clip->SetCacheIdWithEffects(Renew());
  for (LTransition* t = track->GetTransitions(); t; t = t->next)
    if (t->clipA == clipHandle || t->clipB == clipHandle) t->cacheId = AllocVideoCacheId();
  const uint16_t oldFull = hdCacheId, oldWith = cacheIdWithEffects, oldNo = cacheIdNoEffects;
  if (NeedsVideoCache(nullptr)) {
    if (!IsNormalSpeed(chain.speed) || chain.HasActiveEffect()) cacheIdWithEffects = AllocVideoCacheId();
    cacheIdNoEffects = AllocVideoCacheId();
    hdCacheId = 0;
  }
  RescheduleUnrendered(oldFull);
  RescheduleUnrendered(oldWith);
  RescheduleUnrendered(oldNo);
}

// The map comes from the caller, so ids stay matched across all tracks, and across several calls
// that pass the same map.
void LSequence::RemapCacheIdsForCopy(LCacheIdRemap& map) {
  auto stale = [](uint16_t id) { return id != 0 && !IsVideoCacheRendered(id); };
  for (LTrack* t = tracks; t; t = t->next) {
    // Tracks whose ids all hold rendered frames stay shared with the snapshots.
    const LTrack& read = *t;
    bool needed = read.AnyClip([&](const LTrackClip& c) { return stale(c.cacheIdNoEffects) || stale(c.GetCacheId(nullptr)); });
    for (const LTransition* x = read.GetTransitions(); x && !needed; x = x->next) needed = stale(x->cacheId);
    if (!needed) continue;
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      // Both ids are read before either is written, because changing the first could change what
      // GetCacheId returns. When they are equal, only the no-effects id is written.
      const uint16_t oldNo = c->cacheIdNoEffects;
      const uint16_t shown = c->GetCacheId(nullptr);
      c->cacheIdNoEffects = RemapUnrendered(oldNo, map);
      if (shown != oldNo) c->cacheIdWithEffects = RemapUnrendered(shown, map);
    }
    for (LTransition* x = t->GetTransitions(); x; x = x->next) x->cacheId = RemapUnrendered(x->cacheId, map);
  }
}

// The table leads from an original clip's handle to the cache id its track clips should take over,
// stored as a handle and narrowed to 16 bits. Zero means the original is not in the table.
void LSequence::TakeNoEffectsIdsFromOriginals(const LHandleMap& table) {
  for (LTrack* t = tracks; t; t = t->next) {
    if (t->kind == kTrackAudio) continue;
    auto named = [&table](const LTrackClip& c) { return table.Find(c.GetOriginalClipHandle()) != 0; };
    if (!t->AnyClip(named)) continue;  // leaves tracks without such clips shared
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      const LHandle id = table.Find(c->GetOriginalClipHandle());
      if (id == 0) continue;
      c->cacheIdNoEffects = static_cast<uint16_t>(id);
      // A clip that had a with-effects id gets a new one, since its base picture changed; zero
      // stays zero.
      if (c->cacheIdWithEffects != 0) c->cacheIdWithEffects = AllocVideoCacheId();
      t->RenewTransitionCacheIds(c->GetHandle());
      WakeVideoCache();
    }
  }
}

// The clips are handed out for writing, so each track is first asked through AnyClip, and those
// without a match stay shared. Entries already in the list are kept.
void LSequence::CollectClipsWithNoEffectsId(LClipRefList& clips, uint16_t id) {
  for (LTrack* t = tracks; t; t = t->next) {
    if (t->kind != kTrackVideo) continue;
    if (!t->AnyClip([id](const LTrackClip& c) { return c.cacheIdNoEffects == id; })) continue;
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->cacheIdNoEffects == id) clips.Append(c);
  }
}
