// Choosing the next piece of a sequence the video cache renders ahead of
// playback. Clips are read through const tracks; only the clip chosen is
// reached for writing, so the other tracks stay shared with the snapshots.
#include "project/ArrayAppend.h"
#include "project/VideoCache.h"
#include "project/sequence/CacheRenderSources.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

bool Usable(uint16_t id) { return id != 0 && !IsVideoCacheQueued(id); }

struct LClipCandidate {
  LHandle clip = 0;
  int64_t end = 0;
};

}  // namespace

bool LSequence::PickNextCacheJob(LProject* project, const LCacheJobOptions& options, bool fullSize,
                                 uint16_t requestedId, uint16_t* submittedId) {
  const LTrack* all = static_cast<const LSequence*>(this)->GetTracks();
  auto renderClip = [&](LHandle clipHandle, uint16_t id, bool withEffects, bool useWithEffectsId) {
    LTrackClip* clip = FindTrackClip(clipHandle);
    SubmitVideoCacheRender(id,
                           CreateClipCacheSource(project, *clip, options.width, options.height,
                                                 options.useTargetSize, withEffects),
                           true);
    (useWithEffectsId ? clip->cacheWithEffectsFullSize : clip->cacheNoEffectsFullSize) = fullSize;
    if (submittedId) *submittedId = id;
    return true;
  };

  // A requested id: the clip holding it without effects, else with them.
  if (requestedId != 0) {
    for (int pass = 0; pass < 2; ++pass)
      for (const LTrack* t = all; t; t = t->next) {
        if (t->GetKind() != kTrackVideo) continue;
        for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
          const bool withEffects = pass == 1;
          if ((withEffects ? c->cacheIdWithEffects : c->cacheIdNoEffects) == requestedId)
            return renderClip(c->GetHandle(), requestedId, withEffects, withEffects);
        }
      }
  }

  // Clips that overlap a clip of another video track; every comparison
  // counts, so a clip overlapping any other keeps its mark.
  LArray<const LTrackClip*> clips;
  LArray<const LTrack*> clipTracks;
  for (const LTrack* t = all; t; t = t->next) {
    if (t->GetKind() != kTrackVideo) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      if (!AppendToArray(clips, c)) return false;
      if (!AppendToArray(clipTracks, t)) return false;
    }
  }
  LArray<uint8_t> overlaps;
  overlaps.SetCapacity(clips.used);
  if (clips.used > 0 && !overlaps.items) return false;
  overlaps.used = clips.used;
  for (uint64_t i = 0; i < clips.used; ++i) overlaps[i] = 0;
  for (uint64_t i = 0; i < clips.used; ++i)
    for (uint64_t j = i + 1; j < clips.used; ++j) {
      if (clipTracks[i] == clipTracks[j]) continue;
      const LTrackClip& a = *clips[i];
      const LTrackClip& b = *clips[j];
      if (a.GetTimelineEnd() < b.GetPosition() || b.GetTimelineEnd() < a.GetPosition()) continue;
      overlaps[i] = overlaps[j] = 1;
    }

  // The transition and the clips (overlapping and not) ending first.
  const LTransition* transition = nullptr;
  const LTrack* transitionTrack = nullptr;
  const LTrackClip* transitionClipA = nullptr;
  int64_t transitionEnd = 0;
  LClipCandidate candidates[2];
  const LTrack* stopped = nullptr;  // a clip with the mark ends the scan of its track
  for (uint64_t i = 0; i < clips.used; ++i) {
    if (clipTracks[i] == stopped) continue;
    const LTrackClip& c = *clips[i];
    if (const LTransition* x = c.GetTransitionHandle() ? clipTracks[i]->FindTransition(c.GetTransitionHandle())
                                                       : nullptr;
        x && Usable(x->cacheId)) {
      const int64_t end = c.GetTimelineEnd() + x->durationB;
      if (!transition || end < transitionEnd) {
        transition = x;
        transitionTrack = clipTracks[i];
        transitionClipA = &c;
        transitionEnd = end;
      }
    }
    if (Usable(c.cacheIdNoEffects) || Usable(c.cacheIdWithEffects)) {
      LClipCandidate& best = candidates[overlaps[i]];
      if (best.clip == 0 || c.GetTimelineEnd() < best.end) best = {c.GetHandle(), c.GetTimelineEnd()};
    }
    if (overlaps[i]) stopped = clipTracks[i];
  }

  const LClipCandidate& clip = candidates[1].clip ? candidates[1] : candidates[0];
  if (transition && (clip.clip == 0 || transitionEnd < clip.end)) {
    const LTransitionCacheJob job{handle, transitionTrack->GetHandle(), transition->GetHandle(),
                                  transitionClipA->GetHandle()};
    const uint16_t id = transition->cacheId;
    SubmitVideoCacheRender(id, CreateTransitionCacheSource(project, job, options.width, options.height), true);
    if (submittedId) *submittedId = id;
    return true;
  }
  if (clip.clip == 0) return false;
  const LTrackClip* chosen = static_cast<const LSequence*>(this)->FindTrackClip(clip.clip);
  if (Usable(chosen->cacheIdNoEffects)) return renderClip(clip.clip, chosen->cacheIdNoEffects, false, false);
  return renderClip(clip.clip, chosen->cacheIdWithEffects, chosen->GetOut() - chosen->GetIn() > 0, true);
}
