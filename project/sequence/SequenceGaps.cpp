// Moving the clips that go with a moved clip, closing gaps, and listing the
// gaps and snap points of a sequence.
#include <utility>

#include "project/ArrayAppend.h"
#include "project/sequence/Sequence.h"

// Shifts clips in time to close free stretches, and reports the free stretches and times of
// interest across tracks. CloseGapOnTrack walks one track and passes each clip it moves to
// MoveLinkedClips, which carries along group members on other tracks or, for an ungrouped clip,
// its linked partner. The shared moved list keeps a clip from being carried twice; the caller
// starts it as null and frees it. CloseGap moves every track itself, so it needs no such list. The
// walks rely on each track's clips being in position order.
void LSequence::MoveLinkedClips(LTrackClip& clip, int64_t delta, LHandleItem*& moved) {
  if (const LClipGroup* group = FindClipGroupOf(clip.GetHandle())) {
    const LHandle own = FindTrackOfClip(clip.GetHandle());
    for (uint64_t i = 0; i < group->members.used; ++i) {
      const LHandle member = group->members.items[i];
      if (member == 0 || ContainsHandle(moved, member)) continue;
      LTrack* track = nullptr;
      // Members on the clip's own track move with the caller's own loop.
      const LTrack* holder = nullptr;
      // The lookup goes through the const overload first, so the writable one is used only for a
      // clip that will really be shifted.
      if (!std::as_const(*this).FindTrackClip(member, &holder) || holder->handle == own) continue;
      LTrackClip* c = FindTrackClip(member, &track);
      if (!c) continue;
      PushHandle(moved, member);
      c->position += delta;
      c->MarkModified();
      c->FlagMoved();
    }
    UpdateLength(true);
    return;
  }
  const LHandle partner = clip.GetLinkedClip();
  if (partner == 0 || ContainsHandle(moved, partner)) return;
  LTrackClip* c = FindTrackClip(partner);
  if (!c) return;
  c->position += delta;
  c->MarkModified();
  c->FlagMoved();
  PushHandle(moved, partner);
}

void LSequence::CloseGapOnTrack(LTrack& track, int64_t start, int64_t end) {
  if (end - start < 1) return;
  LHandleItem* moved = nullptr;
  for (LTrackClip* c = track.GetClips(); c; c = c->NextClip()) {
    // A clip starting exactly at start stays, because only what lies behind the gap moves.
    if (c->position <= start) continue;
    c->position -= end - start;
    c->MarkModified();
    c->FlagMoved();
    MoveLinkedClips(*c, start - end, moved);
  }
  FreeHandleList(moved);
}

// Narrows the range to what is free on all tracks, then closes it. With 100 to 500 asked for, a
// clip at 50 to 150 raises start to 150 and one at 400 lowers end to 400, so later clips move 250
// earlier.
int64_t LSequence::CloseGap(int64_t start, int64_t end) {
  if (start < end) {
    // Only what is free on every track closes.
    for (const LTrack* t = tracks; t; t = t->next) {
      for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
        if (c->GetTimelineEnd() <= start) continue;
        if (c->position >= end) break;
        if (c->position <= start)
          start = c->GetTimelineEnd();
        else
          end = c->position;
      }
    }
  }
  if (start < end) {
    for (LTrack* t = tracks; t; t = t->next) {
      // Tracks without such clips stay shared.
      if (!std::as_const(*t).AnyClip([=](const LTrackClip& c) { return c.position > start; })) continue;
      for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
        if (c->position <= start) continue;
        c->position -= end - start;
        c->MarkModified();
        c->FlagMoved();
      }
    }
  }
  return UpdateLength(true);
}

// Merges the tracks by position with one cursor per track. Clips at 10 to 40, 20 to 30 and 60 to
// 80 give the gaps 0 to 10 and 40 to 60.
void LSequence::ComputeGaps(LTimeRangeList& gaps, const LHandleItem* excluded) const {
  gaps.Clear();
  LArray<const LTrackClip*> cursors;
  cursors.SetCapacity(static_cast<uint64_t>(CountTracks(0)));
  // The capacity test keeps the writes inside the array even if it holds fewer slots than there
  // are tracks.
  for (const LTrack* t = tracks; t && cursors.used < cursors.capacity; t = t->next) cursors[cursors.used++] = t->GetClips();

  bool first = true;
  int64_t runningEnd = 0;
  for (;;) {
    // Points at the winning cursor itself, so that storing through it below advances the right
    // track.
    const LTrackClip** next = nullptr;
    for (uint64_t i = 0; i < cursors.used; ++i) {
      const LTrackClip*& c = cursors[i];
      while (c && ContainsHandle(excluded, c->GetHandle())) c = c->NextClip();
      if (c && (!next || c->position < (*next)->position)) next = &c;
    }
    if (!next) break;
    const LTrackClip* clip = *next;
    if (first) {
      if (clip->position > 0) gaps.Append(0, clip->position);
      first = false;
    } else if (runningEnd != 0 && clip->position > runningEnd) {
      gaps.Append(runningEnd, clip->position);
    }
    // A short clip inside a longer one must not pull the end back, so the furthest end counts.
    if (clip->GetTimelineEnd() > runningEnd) runningEnd = clip->GetTimelineEnd();
    *next = clip->NextClip();
  }
  if (runningEnd < GetDuration()) gaps.Append(runningEnd, GetDuration());
}

namespace {

// A snap point; one that finds no memory is left out (reported).
void AppendTime(LArray<int64_t>& times, int64_t time) { AppendToArray(times, time); }

}  // namespace

// The times are neither sorted nor freed of all repeats.
void LSequence::CollectSnapPoints(LArray<int64_t>& times, const LHandleItem* excluded) const {
  AppendTime(times, 0);
  AppendTime(times, viewRanges[1].start);
  AppendTime(times, viewRanges[1].end);
  AppendTime(times, GetTimelinePosition());
  for (const LTrack* t = tracks; t; t = t->next) {
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      if (ContainsHandle(excluded, c->GetHandle())) continue;
      const int64_t end = c->GetTimelineEnd();
      AppendTime(times, c->position);
      AppendTime(times, end);
      if (const LTransition* x = t->FindTransition(c->GetTransitionHandle())) {
        // A transition starts durationA before the clip's end: with end 1000, durationA 300 and
        // duration 600, it spans 700 to 1300.
        const int64_t start = end - x->durationA;
        if (start != end) AppendTime(times, start);
        if (times.used == 0 || start + x->duration != times[times.used - 1]) AppendTime(times, start + x->duration);
      }
      // Clip bookmarks count from the clip's start, while the sequence's own below are already
      // sequence times.
      for (const LClipBookmark* b = c->GetBookmarks(); b; b = b->next) AppendTime(times, c->position + b->position);
    }
  }
  for (const LClipBookmark* b = GetBookmarks(); b; b = b->next) AppendTime(times, b->position);
}
