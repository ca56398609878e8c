// Operations on whole tracks and questions about all tracks at once:
// tracks from records, deleting tracks and empty ones, moving track
// contents in time, and the clip-at-time queries the editing commands use.
#include "project/ArrayAppend.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Sequence.h"

namespace {

// Strictly inside the clip: position < time < end.
bool CoversStrictly(const LTrackClip& clip, int64_t time) {
  // At the cut between two adjoining clips neither is covered: clips from 0 to 100 and 100 to 200
  // both miss 100.
  return clip.GetPosition() < time && time < clip.GetTimelineEnd();
}

void MoveClipBy(LTrackClip& clip, int64_t delta) {
  clip.position += delta;
  clip.MarkModified();
}

}  // namespace

const LTrackClip* LTrack::FindClipStrictlyAt(int64_t time) const {
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip())
    if (CoversStrictly(*c, time)) return c;
  return nullptr;
}

// Returns the new track's handle, or 0 when nothing was added. The track goes to the end of the
// list.
LHandle LSequence::AddTrackFromRecord(const char* text) {
  auto* track = CheckedNew<LTrack>(0, false);
  if (!track) return 0;
  track->ReadParams(text);
  // The track was made with kind 0, so this record did not give it one.
  if (track->kind == 0) {
    delete track;
    return 0;
  }
  LTrack** link = &tracks;
  while (*link) link = &(*link)->next;
  *link = track;
  return track->handle;
}

// Only tracks of the same kind count as places to move to. In the order video, sound, video, the
// last track can move up but not down, and the sound track can do neither.
bool LSequence::CanMoveTrack(LHandle trackHandle, bool down) const {
  const LTrack* track = FindTrack(trackHandle);
  if (!track) return false;
  if (down) {
    for (const LTrack* t = track->next; t; t = t->next)
      if (t->kind == track->kind) return true;
    return false;
  }
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == track->kind) return t != track;
  return false;
}

// Clears what points at the track's clips from elsewhere, namely partner links, group members and
// the selection, and only then removes the track. The clips are read until the loop ends, so the
// removal has to come last.
bool LSequence::DeleteTrack(LHandle trackHandle) {
  const LTrack* track = static_cast<const LSequence*>(this)->FindTrack(trackHandle);
  if (!track) return false;
  const int32_t otherKind = track->kind == kTrackVideo ? kTrackAudio : kTrackVideo;
  for (const LTrackClip* c = track->GetClips(); c; c = c->NextClip()) {
    const LHandle partner = c->GetLinkedClip();
    if (partner != 0) {
      for (LTrack* t = tracks; t; t = t->next) {
        // Only the track that holds the partner gets its own copy.
        if (t->kind != otherKind || !static_cast<const LTrack*>(t)->FindClip(partner)) continue;
        t->FindClip(partner)->SetLinkedClip(0);
        break;
      }
    }
    for (LClipGroup* g = clipGroups; g; g = g->next) {
      const int64_t at = FindInHandleArray(g->members, c->GetHandle());
      if (at < 0) continue;
      // The last member fills the gap, so the order of a group is not kept: taking 7 out of 7, 8,
      // 9 leaves 9, 8.
      g->members[at] = g->members[g->members.used - 1];
      --g->members.used;
    }
    // Repeated until nothing is found, as the selection can name a clip more than once.
    while (RemoveFirstHandle(selection, c->GetHandle())) {
    }
  }
  // The track goes with its clips, so their own links need no clearing.
  RemoveTrack(trackHandle);
  return true;
}

// Keeps at least one track of each sort, counting video against everything else. Of three empty,
// unlocked video tracks the first two go and the last stays; locked tracks are counted but not
// removed.
bool LSequence::RemoveEmptyTracks() {
  int64_t videoCount = 0, otherCount = 0;
  for (const LTrack* t = tracks; t; t = t->next) ++(t->kind == kTrackVideo ? videoCount : otherCount);
  bool removed = false;
  for (LTrack* t = tracks; t;) {
    // Read before RemoveTrack, after which t can no longer be used.
    LTrack* following = t->next;
    int64_t& count = t->kind == kTrackVideo ? videoCount : otherCount;
    if (!t->locked && !t->HasClips() && count >= 2) {
      --count;
      RemoveTrack(t->handle);
      removed = true;
    }
    t = following;
  }
  return removed;
}

void LSequence::GetTrackArraysByKind(LArray<LTrack*>& video, LArray<LTrack*>& audio) {
  for (LTrack* t = tracks; t; t = t->next) {
    if (t->kind == kTrackVideo) AppendToArray(video, t);
    if (t->kind == kTrackAudio) AppendToArray(audio, t);
  }
}

void LSequence::GetTrackArray(LArray<LTrack*>& all) {
  for (LTrack* t = tracks; t; t = t->next) AppendToArray(all, t);
}

// A move to the left is limited so that no clip starts before 0: with the earliest clip at 30, a
// delta of -50 becomes -30. With no clips at all it becomes 0. Locked tracks move too.
bool LSequence::ShiftAllClips(int64_t delta) {
  if (delta < 0) {
    bool any = false;
    int64_t earliest = 0;
    for (const LTrack* t = tracks; t; t = t->next) {
      // The first clip stands for its track, which relies on clips being in order of position.
      const LTrackClip* first = static_cast<const LTrack*>(t)->GetClips();
      if (!first) continue;
      if (!any || first->GetPosition() < earliest) earliest = first->GetPosition();
      any = true;
    }
    if (earliest < 0) earliest = 0;
    if (delta < -earliest) delta = -earliest;
  }
  if (delta == 0) return true;
  for (LTrack* t = tracks; t; t = t->next) {
    // Asked through const, so an empty track is not opened for change.
    if (!static_cast<const LTrack*>(t)->HasClips()) continue;
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) MoveClipBy(*c, delta);
  }
  return true;
}

// Moves the clips starting at or after time, along with their linked partners wherever those
// start. A clip that began earlier and still plays at time stays put.
void LSequence::ShiftClipsFrom(LHandle trackHandle, int64_t time, int64_t delta) {
  LTrack* track = FindTrack(trackHandle);
  if (!track) return;
  // Partners are collected first: finding them may give other tracks their
  // own copies, which must not happen while this track's clips are walked.
  LHandleItem* partners = nullptr;
  for (LTrackClip* c = track->GetClips(); c; c = c->NextClip()) {
    if (c->GetPosition() < time) continue;
    MoveClipBy(*c, delta);
    if (c->GetLinkedClip() != 0) AppendHandle(partners, c->GetLinkedClip());
  }
  for (const LHandleItem* p = partners; p; p = p->next)
    if (LTrackClip* partner = FindTrackClip(p->handle)) MoveClipBy(*partner, delta);
  FreeHandleList(partners);
}

// Moves the track together with each track that holds a partner of one of its clips. All clips on
// those tracks move, linked or not, unless the track is locked.
bool LSequence::ShiftTrackGroup(LHandle trackHandle, int64_t delta) {
  const LTrack* track = static_cast<const LSequence*>(this)->FindTrack(trackHandle);
  if (!track) return false;
  LHandleItem* group = nullptr;
  AppendHandle(group, trackHandle);
  for (const LTrackClip* c = track->GetClips(); c; c = c->NextClip()) {
    if (c->GetLinkedClip() == 0) continue;
    const LHandle partnerTrack = FindTrackOfClip(c->GetLinkedClip());
    // A partner in no track stops the move before any clip has changed.
    if (partnerTrack == 0) {
      FreeHandleList(group);
      return false;
    }
    if (!ContainsHandle(group, partnerTrack)) AppendHandle(group, partnerTrack);
  }
  // Starting from 0, this goes below it only if some clip was moved before the start of the
  // sequence.
  int64_t smallest = 0;
  for (LTrack* t = tracks; t; t = t->next) {
    if (t->locked || !ContainsHandle(group, t->handle)) continue;
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      MoveClipBy(*c, delta);
      if (c->GetPosition() < smallest) smallest = c->GetPosition();
    }
  }
  FreeHandleList(group);
  // Pushes all unlocked tracks right by the overshoot, not just the moved ones, so the distances
  // between them hold. A clip at 20 moved by -50 lands on -30; everything then moves by 30, which
  // puts it at 0 and the other tracks 30 later.
  if (smallest < 0) {
    for (LTrack* t = tracks; t; t = t->next) {
      if (t->locked || !static_cast<const LTrack*>(t)->HasClips()) continue;
      for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) MoveClipBy(*c, -smallest);
    }
  }
  return true;
}

bool LSequence::HasClipAtTimeOnKind(int64_t time, int32_t kind) const {
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == kind && t->FindClipStrictlyAt(time)) return true;
  return false;
}

// True only if some clip covers the time and each track with such a clip is locked. A time no clip
// covers gives false.
bool LSequence::IsTimeOnlyOnLockedTracks(int64_t time) const {
  bool covered = false;
  for (const LTrack* t = tracks; t; t = t->next) {
    if (!t->FindClipStrictlyAt(time)) continue;
    if (!t->locked) return false;
    covered = true;
  }
  return covered;
}

// One clip that can be cut is enough, and handles without a clip are passed over. A clip at 100
// with length 50 accepts times 101 to 148.
bool LSequence::CanSplitAny(const LHandleItem* handles, int64_t time) const {
  for (const LHandleItem* h = handles; h; h = h->next) {
    const LTrackClip* c = FindTrackClip(h->handle);
    if (c && c->GetPosition() < time && time < c->GetPosition() + (c->GetOut() - c->GetIn()) - 1) return true;
  }
  return false;
}

// Replaces what the list held. Each original is listed once however many clips use it, with the
// one met last at the front.
void LSequence::CollectOriginalHandles(LHandleItem*& list) const {
  FreeHandleList(list);
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (!ContainsHandle(list, c->GetOriginalClipHandle())) PushHandle(list, c->GetOriginalClipHandle());
  RemoveDuplicateHandles(list);
}
