// Finding, collecting, counting and removing the track clips of a sequence.
#include <utility>

#include "project/ProjectLookups.h"
#include "project/sequence/NestingPath.h"
#include "project/sequence/Sequence.h"

// Looks up and gathers the clips of all tracks, either by a clip's own handle or by the handle of
// the project clip it was made from. Tracks may share their clips, and walking them through a
// non-const track makes that track take its own copy. The non-const methods therefore search
// through const first and open only a track that has a match. Searches go through tracks in list
// order and clips in track order, so the first match is the earliest in that order.
const LTrackClip* LSequence::FindTrackClip(LHandle clipHandle, const LTrack** track,
                                           const LTrackClip** previous) const {
  if (track) *track = nullptr;
  if (previous) *previous = nullptr;
  if (clipHandle == 0) return nullptr;
  for (const LTrack* t = tracks; t; t = t->next) {
    // Starts afresh on each track, so the first clip of a track has no previous one.
    const LTrackClip* before = nullptr;
    for (const LTrackClip* c = t->GetClips(); c; before = c, c = c->NextClip()) {
      if (c->GetHandle() != clipHandle) continue;
      if (track) *track = t;
      if (previous) *previous = before;
      return c;
    }
  }
  return nullptr;
}

// Clears both outputs before searching, so they are null whenever the result is.
LTrackClip* LSequence::FindTrackClip(LHandle clipHandle, LTrack** track, LTrackClip** previous) {
  if (track) *track = nullptr;
  if (previous) *previous = nullptr;
  const LTrack* holder = nullptr;
  if (!std::as_const(*this).FindTrackClip(clipHandle, &holder)) return nullptr;
  // Only the track that holds the clip takes its own copy of shared clips.
  auto* t = const_cast<LTrack*>(holder);
  // Searched again, as the clip found through const may be the shared one and not the track's own
  // copy.
  LTrackClip* clip = t->FindClip(clipHandle);
  if (!clip) return nullptr;
  if (track) *track = t;
  if (previous) *previous = t->FindClipBefore(clip);
  return clip;
}

LHandle LSequence::FindTrackOfClip(LHandle clipHandle) const {
  const LTrack* track = nullptr;
  return FindTrackClip(clipHandle, &track) ? track->handle : 0;
}

const LTrackClip* LSequence::FindTrackClipOfOriginal(LHandle originalHandle) const {
  if (originalHandle == 0) return nullptr;
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetOriginalClipHandle() == originalHandle) return c;
  return nullptr;
}

// Goes back through the handle so that only the track holding the clip is opened for change.
LTrackClip* LSequence::FindTrackClipOfOriginal(LHandle originalHandle) {
  const LTrackClip* found = std::as_const(*this).FindTrackClipOfOriginal(originalHandle);
  return found ? FindTrackClip(found->GetHandle()) : nullptr;
}

// Adds to the list without clearing it. Handles are pushed at the front, so later clips come
// first; the result is 0 whatever was found.
int32_t LSequence::CollectTrackClipsOf(LHandle originalHandle, LHandleItem*& list) const {
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetOriginalClipHandle() == originalHandle) PushHandle(list, c->GetHandle());
  return 0;
}

void LSequence::CollectTrackClipHandlesOf(LHandle originalHandle, LHandleArray& handles) const {
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetOriginalClipHandle() == originalHandle) AppendToHandleArray(handles, c->GetHandle());
}

void LSequence::CollectTrackClipObjectsOf(LHandle originalHandle, LClipRefList& clips) {
  for (LTrack* t = tracks; t; t = t->next) {
    // Tracks without such clips stay shared.
    if (!std::as_const(*t).AnyClip([=](const LTrackClip& c) { return c.GetOriginalClipHandle() == originalHandle; }))
      continue;
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetOriginalClipHandle() == originalHandle) clips.Append(c);
  }
}

// Moves matches from handles to clips, in track order. Handles that belong to no clip are still in
// the list afterwards and remain the caller's to free; both loops stop once the list is empty.
void LSequence::TakeTrackClipsByHandles(LHandleItem*& handles, LClipRefList& clips) {
  for (LTrack* t = tracks; t && handles; t = t->next) {
    if (!std::as_const(*t).AnyClip([&](const LTrackClip& c) { return ContainsHandle(handles, c.GetHandle()); }))
      continue;
    for (LTrackClip* c = t->GetClips(); c && handles; c = c->NextClip()) {
      // One occurrence is removed per clip, so a handle listed twice leaves its second entry
      // behind.
      if (!RemoveFirstHandle(handles, c->GetHandle())) continue;
      clips.Append(c);
    }
  }
}

// Returns false when no clip comes from the original, in which case no track has been opened for
// change.
bool LSequence::GiveAudioDataToClipsOf(LHandle originalHandle, const LAudioInfo& info) {
  bool any = false;
  for (LTrack* t = tracks; t; t = t->next) {
    if (!std::as_const(*t).AnyClip([=](const LTrackClip& c) { return c.GetOriginalClipHandle() == originalHandle; }))
      continue;
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      if (c->GetOriginalClipHandle() != originalHandle) continue;
      c->SetAudioInfo(info);
      any = true;
    }
  }
  return any;
}

int64_t LSequence::CountTrackClips() const { return CountTrackClipsOfKind(0); }

// A kind of 0 counts the clips of all tracks.
int64_t LSequence::CountTrackClipsOfKind(int32_t kind) const {
  int64_t count = 0;
  for (const LTrack* t = tracks; t; t = t->next) {
    if (kind != 0 && t->kind != kind) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) ++count;
  }
  return count;
}

bool LSequence::IsEmpty() const {
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->HasClips()) return false;
  return true;
}

namespace {

// Searches nested sequences in depth. The path is a chain of entries on the call stack, one per
// open sequence, so it needs no freeing. If A holds B and B holds A, the second visit to A finds
// its handle in the path and returns false.
bool UsesClipTypeWithin(const LSequence& sequence, const LProject* project, int32_t type, const LNestingPath* path) {
  if (path && path->Contains(sequence.GetHandle())) return false;  // a damaged project nesting itself
  const LNestingPath here{sequence.GetHandle(), path};
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      const LClip* original = FindProjectMediaClip(project, c->GetOriginalClipHandle());
      // Clips whose original is not in the project count as no match.
      if (!original) continue;
      if (original->GetType() == kClipSequence) {
        // A nested sequence counts for what it holds, not for its own type.
        if (UsesClipTypeWithin(static_cast<const LSequence&>(*original), project, type, &here)) return true;
      } else if (original->GetType() == type) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool LSequence::UsesClipType(const LProject* project, int32_t type) const {
  return UsesClipTypeWithin(*this, project, type, nullptr);
}

// The transition goes first, while the clip is still in the track, then the clip is unlinked and
// deleted. The length is updated last, from the tracks as they now are.
bool LSequence::RemoveTrackClip(LHandle clipHandle) {
  LTrack* track = nullptr;
  LTrackClip* clip = FindTrackClip(clipHandle, &track);
  if (!clip) return false;
  track->RemoveTransitionOf(clip);
  delete track->UnlinkClip(clipHandle);
  UpdateLength(true);
  return true;
}
