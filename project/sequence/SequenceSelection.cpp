// The selection of a sequence: track clip handles, the most recent first,
// taking group members and linked partners along where asked.
#include <utility>

#include "project/ProjectLookups.h"
#include "project/sequence/Sequence.h"

// Keeps the selection as a linked list of clip handles with new entries pushed at the front, so
// reselecting a clip moves it there. Adding or removing with linked clips asks the clip group
// first and falls back to the linked partner only for a clip outside any group. Readers resolve
// the handles against the tracks when they need clips, so a handle whose clip is gone simply
// yields nothing.
void LSequence::SelectClip(LHandle clipHandle) {
  RemoveFirstHandle(selection, clipHandle);
  PushHandle(selection, clipHandle);
  // Becomes 0 when no track holds the clip.
  currentTrack = FindTrackOfClip(clipHandle);
}

// A zero handle leaves the selection as it was. A list of exactly one item is reused by
// overwriting its handle; otherwise the list is freed and rebuilt.
void LSequence::SetSingleSelection(LHandle clipHandle) {
  if (clipHandle == 0) return;
  if (selection && !selection->next) {
    selection->handle = clipHandle;
    return;
  }
  FreeHandleList(selection);
  PushHandle(selection, clipHandle);
}

// Pushing at the front reverses the walk: the last clip of the last track ends up first.
void LSequence::SelectAll() {
  FreeHandleList(selection);
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) PushHandle(selection, c->GetHandle());
}

void LSequence::AddToSelectionWithLinked(const LProject* project, LHandle clipHandle) {
  if (ContainsHandle(selection, clipHandle)) return;
  if (const LClipGroup* group = FindClipGroupOf(clipHandle)) {
    for (uint64_t i = 0; i < group->members.used; ++i)
      if (group->members.items[i] != clipHandle) PushHandle(selection, group->members.items[i]);
    PushHandle(selection, clipHandle);
    return;
  }
  const LTrackClip* clip = std::as_const(*this).FindTrackClip(clipHandle);
  if (!clip) return;
  if (const LHandle partner = clip->GetLinkedClip()) {
    // A partner that cannot be found keeps the clip out of the selection too.
    if (!FindProjectClip(project, partner)) return;
    PushHandle(selection, partner);
  }
  PushHandle(selection, clipHandle);
}

void LSequence::RemoveFromSelectionWithLinked(const LProject* project, LHandle clipHandle) {
  if (const LClipGroup* group = FindClipGroupOf(clipHandle)) {
    for (uint64_t i = 0; i < group->members.used; ++i) RemoveFirstHandle(selection, group->members.items[i]);
    return;
  }
  RemoveFirstHandle(selection, clipHandle);
  if (clipHandle == 0) return;
  const LClip* current = GetProjectCurrentSequence(project);
  if (!current || current->GetType() != kClipSequence) return;
  const LTrackClip* clip = static_cast<const LSequence*>(current)->FindTrackClip(clipHandle);
  if (clip && clip->GetLinkedClip() != 0) RemoveFirstHandle(selection, clip->GetLinkedClip());
}

void LSequence::GetSelectedTrackClips(LClipRefList& clips) {
  clips.Clear();
  LHandleItem* remaining = nullptr;
  CopyHandleList(remaining, selection);
  // Each selected clip once, even when the selection names it twice.
  RemoveDuplicateHandles(remaining);
  // This call takes each handle it finds out of the list, so it works on a copy and the selection
  // itself stays whole.
  TakeTrackClipsByHandles(remaining, clips);
  FreeHandleList(remaining);
}

bool LSequence::AnySelectedOnLockedTrack() const {
  for (const LHandleItem* h = selection; h; h = h->next) {
    const LTrack* track = nullptr;
    if (FindTrackClip(h->handle, &track) && track->locked) return true;
  }
  return false;
}
