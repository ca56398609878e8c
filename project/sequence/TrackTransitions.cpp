// The transitions of a track: linking one after a clip in start order,
// finding, removing, and their video cache ids.
#include <utility>

#include "project/ClipServices.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackContent.h"

// Takes the transition out of the list and hands it to the caller, who must delete it or link it
// again. The clip's own transition handle is not touched here. The const search comes first so
// that an unknown handle does not make the track copy shared content.
LTransition* LTrack::UnlinkTransition(LHandle transitionHandle) {
  if (transitionHandle == 0 || !std::as_const(*this).FindTransition(transitionHandle)) return nullptr;
  LTrackContent* own = Own();
  if (!own) return nullptr;
  // Searches again from the start, because Own may have replaced the block and with it the element
  // found above.
  for (LTransition** link = &own->transitions; *link; link = &(*link)->next) {
    if ((*link)->handle != transitionHandle) continue;
    LTransition* t = *link;
    *link = t->next;
    t->next = nullptr;
    return t;
  }
  return nullptr;
}

const LTransition* LTrack::FindTransition(LHandle transitionHandle) const {
  if (transitionHandle == 0) return nullptr;
  for (const LTransition* t = GetTransitions(); t; t = t->next)
    if (t->handle == transitionHandle) return t;
  return nullptr;
}

LTransition* LTrack::FindTransition(LHandle transitionHandle) {
  if (!std::as_const(*this).FindTransition(transitionHandle) || !Own()) return nullptr;
  // The second lookup is needed because the first may have found an element of the block that Own
  // has just left.
  return const_cast<LTransition*>(std::as_const(*this).FindTransition(transitionHandle));
}

bool LTrack::GetTransitionStart(const LTransition& t, int64_t* start) const {
  // Clip A decides as long as it exists: an end at 5000 with a durationA of 400 gives 4600.
  // Without it the transition starts where clip B does, and with neither clip start is left unset.
  if (const LTrackClip* a = FindClip(t.clipA)) {
    *start = a->GetTimelineEnd() - t.durationA;
    return true;
  }
  if (const LTrackClip* b = FindClip(t.clipB)) {
    *start = b->position;
    return true;
  }
  return false;
}

// Takes ownership of the transition in every case: when the clip is unknown or the content cannot
// be made the track's own, the transition is deleted and null returned.
LTransition* LTrack::SetTransitionAfter(LHandle clipHandle, LTransition* transition) {
  LTrackClip* a = FindClip(clipHandle);
  LTrackContent* own = a ? Own() : nullptr;
  if (!transition || !own) {
    delete transition;
    return nullptr;
  }
  a->transition = transition->handle;
  a->MarkModified();
  transition->clipA = clipHandle;
  transition->clipB = 0;
  // Clip B is joined only when there is no gap: with clip A ending at 5000, a next clip at 5000 or
  // 4800 is taken, one at 5001 is not.
  if (const LTrackClip* b = a->NextClip(); b && b->position <= a->GetTimelineEnd()) transition->clipB = b->GetHandle();

  const int64_t start = a->GetTimelineEnd() - transition->durationA;
  // A transition whose clips are both gone has no start and leaves the
  // insertion point where it was.
  LTransition** at = &own->transitions;
  for (LTransition** link = &own->transitions; *link; link = &(*link)->next) {
    int64_t other = 0;
    if (!GetTransitionStart(**link, &other)) continue;
    // Only a later start ends the walk, so a new transition goes behind those of equal start: with
    // 1000, 3000 and 6000 in the list, a new 3000 lands just before 6000.
    if (other > start) break;
    at = &(*link)->next;
  }
  transition->next = *at;
  *at = transition;
  return transition;
}

void LTrack::RemoveTransitionOf(LTrackClip* clip) {
  // The clip may come from a copy of this track that shared its content.
  if (LTrackClip* own = FindClip(clip->GetHandle())) clip = own;
  for (const LTransition* t = std::as_const(*this).GetTransitions(); t; t = t->next) {
    if (t->clipA != clip->GetHandle()) continue;
    delete UnlinkTransition(t->handle);
    // The loop must end here, since t may have been deleted and the list replaced by an owned
    // copy.
    break;
  }
  clip->transition = 0;
  clip->MarkModified();
}

void LTrack::DeleteTransition(const LTransition* transition) {
  if (!transition) return;
  const LTransition* found = std::as_const(*this).FindTransition(transition->handle);
  if (!found) return;
  // Kept by value, because found may no longer belong to this track's list once the calls below
  // have made the content its own.
  const LHandle handle = found->handle;
  if (LTrackClip* a = FindClip(found->clipA); a && a->transition == handle) {
    a->transition = 0;
    a->MarkModified();
  }
  delete UnlinkTransition(handle);
}

LTransition* LTrack::FindTransitionInto(LHandle clipHandle) {
  // Read through the const list first so a miss leaves shared content shared.
  for (const LTransition* t = static_cast<const LTrack*>(this)->GetTransitions(); t; t = t->next)
    if (t->clipB == clipHandle) return FindTransition(t->handle);
  return nullptr;
}

void LTrack::RenewTransitionCacheIds(LHandle clipHandle) {
  // Handle 0 would match the transitions that have no clip B.
  if (clipHandle == 0) return;
  bool afterClipB = false;
  // Relies on start order, in which the transition into the clip comes just before the one out of
  // it. For clip 2 in the list 1-2, 2-3, 3-4 the first two get new ids and the walk ends at the
  // second; if 2-3 is missing, it ends at 3-4.
  for (LTransition* t = GetTransitions(); t; t = t->next) {
    if (t->clipB == clipHandle) {
      t->cacheId = AllocVideoCacheId();
      afterClipB = true;
    } else if (t->clipA == clipHandle) {
      t->cacheId = AllocVideoCacheId();
      return;
    } else if (afterClipB) {
      return;
    }
  }
}

void LTrack::RemapCacheIds(const uint16_t* oldIds, uint64_t count, const uint16_t* newIds) {
  for (LTrackClip* c = GetClips(); c; c = c->NextClip()) c->RemapCacheIds(oldIds, count, newIds);
  for (LTransition* t = GetTransitions(); t; t = t->next) RemapVideoCacheId(&t->cacheId, oldIds, count, newIds);
}
