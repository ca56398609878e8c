// Track construction and copies, the clip list and finding clips on the
// timeline.
#include "project/sequence/Track.h"

#include "base/CheckedAlloc.h"
#include "base/LinkedList.h"

LTrack::LTrack(int32_t trackKind, bool collapsedLanes)
    : handle(NewHandle()), kind(trackKind), multicamInit(trackKind == kTrackVideo) {
  for (bool& lane : collapsed) lane = collapsedLanes;
  if (kind == kTrackAudio) collapsed[3] = true;
  if (kind == kTrackVideo) collapsed[5] = true;
}

LTrack::LTrack(const LTrack& other)
    : handle(other.handle),
      kind(other.kind),
      name(other.name),
      output(other.output),
      solo(other.solo),
      locked(other.locked),
      height(other.height),
      volume(other.volume),
      pan(other.pan),
      multicamInit(other.multicamInit) {
  for (int i = 0; i < kTrackLanes; ++i) collapsed[i] = other.collapsed[i];
  LClip** clipLink = &clips;
  for (const LTrackClip* c = other.GetClips(); c; c = c->NextClip()) {
    auto* copy = CheckedNew<LTrackClip>(*c);
    if (!copy) continue;
    copy->next = nullptr;
    *clipLink = copy;
    clipLink = &copy->next;
  }
  LTransition** link = &transitions;
  for (const LTransition* t = other.transitions; t; t = t->next) {
    LTransition* copy = CopyTransition(*t);
    if (!copy) continue;
    *link = copy;
    link = &copy->next;
  }
}

LTrack::~LTrack() {
  FreeList(transitions);
  while (LClip* c = clips) {
    clips = c->next;
    delete c;
  }
}

void FreeTrackList(LTrack*& head) { FreeList(head); }

// The clip list

void LTrack::InsertClipSorted(LTrackClip* clip) {
  if (!clip) return;
  LClip** link = &clips;
  while (*link && static_cast<LTrackClip*>(*link)->position <= clip->position) link = &(*link)->next;
  clip->next = *link;
  *link = clip;
}

LTrackClip* LTrack::FindClip(LHandle clipHandle) const {
  if (clipHandle == 0) return nullptr;
  for (LTrackClip* c = GetClips(); c; c = c->NextClip())
    if (c->GetHandle() == clipHandle) return c;
  return nullptr;
}

LTrackClip* LTrack::FindClipBefore(const LTrackClip* clip) const {
  for (LTrackClip* c = GetClips(); c; c = c->NextClip())
    if (c->next == clip) return c;
  return nullptr;
}

void LTrack::RemoveClip(LHandle clipHandle) {
  LClip** link = &clips;
  LTrackClip* before = nullptr;
  while (*link && (*link)->GetHandle() != clipHandle) {
    before = static_cast<LTrackClip*>(*link);
    link = &(*link)->next;
  }
  auto* clip = static_cast<LTrackClip*>(*link);
  if (!clip) return;
  if (before) {
    delete UnlinkTransition(before->transition);
    before->transition = 0;
    before->MarkModified();
  }
  delete UnlinkTransition(clip->transition);
  *link = clip->next;
  delete clip;
}

bool LTrack::MoveClip(LHandle clipHandle, int64_t newPosition) {
  LClip** link = &clips;
  while (*link && (*link)->GetHandle() != clipHandle) {
    if ((*link)->next && (*link)->next->GetHandle() == clipHandle) RemoveTransitionOf(static_cast<LTrackClip*>(*link));
    link = &(*link)->next;
  }
  auto* clip = static_cast<LTrackClip*>(*link);
  if (!clip || clip->position == newPosition) return false;
  *link = clip->next;
  clip->position = newPosition;
  clip->MarkModified();
  InsertClipSorted(clip);
  return true;
}

int64_t LTrack::GetLastClipEnd() const {
  const LTrackClip* last = GetClips();
  while (last && last->next) last = last->NextClip();
  return last ? last->GetTimelineEnd() : 0;
}

int64_t LTrack::GetChainEnd() const {
  int64_t end = 0;
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip())
    if (c->position >= end) end = c->GetTimelineEnd();
  return end;
}

bool LTrack::IsRangeFree(int64_t start, int64_t end, LHandle except) const {
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip()) {
    if (c->GetHandle() == except) continue;
    if (c->position < end && c->position + (c->out - c->in) > start) return false;
  }
  return true;
}

LTrackClip* LTrack::FindClipAt(int64_t time, LTransition** transition) const {
  return FindClipAt(time, transition, false);
}

LTrackClip* LTrack::FindClipAtPoint(int64_t time, LTransition** transition) const {
  return FindClipAt(time, transition, true);
}

LTrackClip* LTrack::FindClipAt(int64_t time, LTransition** transition, bool pointing) const {
  if (transition) *transition = nullptr;
  for (LTransition* t = transitions; t; t = t->next) {
    LTrackClip* a = FindClip(t->clipA);
    if (!a) break;
    LTrackClip* b = FindClip(t->clipB);
    const int64_t start = a->GetTimelineEnd() - t->durationA;
    const int64_t end = start + t->duration;
    if (pointing ? (start < time && time < end) : (start <= time && time < end)) {
      if (transition) *transition = t;
      return b && time >= (start + end) / 2 ? b : a;
    }
  }
  for (LTrackClip* c = GetClips(); c; c = c->NextClip()) {
    if (pointing ? time <= c->GetTimelineEnd() : time < c->GetTimelineEnd()) return time < c->position ? nullptr : c;
  }
  return nullptr;
}
