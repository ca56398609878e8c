// Moving track clips to a time, deleting them with their partners, and the
// room a clip leaves for a transition.
#include <algorithm>

#include "project/ArrayAppend.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

// Moves and deletes clips while keeping linked partners in step, and computes times that later
// edits depend on. Deleting can close the hole through CloseGapOnTrack. MoveClipsTo places clips
// one after another through MoveClipToAndClose, which uses MoveClipTo to insert the clip and then
// closes the hole it left. Positions and ends are read before each change, because the change
// shifts them.
bool LSequence::DeleteClip(LHandle clipHandle, bool closeGap) {
  LTrack* track = nullptr;
  LTrackClip* before = nullptr;
  const LTrackClip* clip = FindTrackClip(clipHandle, &track, &before);
  if (!clip) return false;
  const LTrackClip* after = clip->NextClip();
  const LHandle partner = clip->GetLinkedClip();
  // The loop removes every occurrence of the handle, not just the first.
  while (RemoveFirstHandle(selection, clipHandle)) {
  }
  while (partner != 0 && RemoveFirstHandle(selection, partner)) {
  }
  // Where a transition makes clips overlap, the hole is only the part no neighbour covers. With a
  // joined clip before ending at 1000 and this clip at 900 to 2000, the hole starts at 1000.
  const int64_t holeStart = before && before->transition ? before->GetTimelineEnd() : clip->GetPosition();
  const int64_t holeEnd = clip->transition && after ? after->GetPosition() : clip->GetTimelineEnd();
  track->RemoveClip(clipHandle);
  if (partner != 0)
    if (LTrack* partnerTrack = FindTrack(FindTrackOfClip(partner))) partnerTrack->RemoveClip(partner);
  if (closeGap) CloseGapOnTrack(*track, holeStart, holeEnd);
  return true;
}

bool LSequence::MoveClipTo(LHandle clipHandle, int64_t time) {
  LTrack* track = nullptr;
  const LTrackClip* clip = FindTrackClip(clipHandle, &track);
  if (!clip) return false;
  // A time strictly inside the clip itself needs no split, as the clip is the one being moved.
  if (time <= clip->GetPosition() || time >= clip->GetTimelineEnd()) SplitTrackAt(*track, time);
  clip = FindTrackClip(clipHandle);
  const int64_t room = clip->GetOut() - clip->GetIn();
  const LHandle partner = clip->GetLinkedClip();
  ShiftClipsFrom(track->handle, time, room);
  // The position is set outright, so it does not matter whether the shift moved this clip too.
  FindTrackClip(clipHandle)->SetTimelinePosition(time);
  // Neighbour lookups and walks follow list order, so the list is sorted again after a position
  // changes.
  track->SortClipsByStart();
  if (LTrack* partnerTrack = nullptr; partner != 0) {
    if (LTrackClip* p = FindTrackClip(partner, &partnerTrack)) {
      p->SetTimelinePosition(time);
      partnerTrack->SortClipsByStart();
    }
  }
  return true;
}

bool LSequence::MoveClipToAndClose(LHandle clipHandle, int64_t time) {
  const LTrackClip* clip = static_cast<const LSequence*>(this)->FindTrackClip(clipHandle);
  if (!clip) return false;
  const int64_t position = clip->GetPosition(), end = clip->GetTimelineEnd(), duration = clip->GetDuration();
  if (position <= time && time <= end) return true;
  LTrack* track = FindTrack(FindTrackOfClip(clipHandle));
  if (!MoveClipTo(clipHandle, time)) return false;
  // Inserting earlier pushes the hole later by the clip's duration. A clip at 500 to 700 moved to
  // 100 leaves its hole at 700 to 900; moved to 1000, the hole stays at 500 to 700.
  if (time < position)
    CloseGapOnTrack(*track, position + duration, end + duration);
  else
    CloseGapOnTrack(*track, position, end);
  return true;
}

bool LSequence::MoveClipsTo(const LHandleItem* handles, int64_t time) {
  bool all = true;
  int64_t target = time;
  for (const LHandleItem* h = handles; h; h = h->next) {
    const LTrackClip* clip = static_cast<const LSequence*>(this)->FindTrackClip(h->handle);
    if (!clip) {
      all = false;
      continue;
    }
    const int64_t position = clip->GetPosition(), end = clip->GetTimelineEnd(), duration = clip->GetDuration();
    // A clip already spanning the target stays put, and the next one goes to its end.
    const bool covering = position <= target && target <= end;
    if (!MoveClipToAndClose(h->handle, target)) continue;
    if (covering)
      target = end;
    else if (target - position < duration)
      target += duration;
    // A clip moved later by its duration or more pulled the target back
    // when its hole closed.
  }
  return all;
}

int64_t LSequence::GetMaxTransitionDuration(const LTrackClip& clip) const {
  const LTrack* track = FindTrack(FindTrackOfClip(clip.GetHandle()));
  if (!track) return 0;
  const LTrackClip* before = track->FindClipBefore(&clip);
  const LTransition* into = before && before->transition ? track->FindTransition(before->transition) : nullptr;
  // A transition on the clip before counts only if it leads into this clip.
  if (into && into->clipB != clip.GetHandle()) into = nullptr;
  const LTransition* own = clip.transition ? track->FindTransition(clip.transition) : nullptr;
  const int64_t end = clip.GetTimelineEnd();
  // The midpoint the transition is centred on: with end 1000, durationA 400 and duration 600 it is
  // 900. Without a second clip it is the clip's end.
  const int64_t m = own && own->clipB != 0 ? end - own->durationA + own->duration / 2 : end;
  const int64_t roomBefore =
      m - end + (clip.GetOut() - clip.GetIn()) - (into ? into->durationB : clip.GetFadeInDuration());
  const LTrackClip* next = clip.NextClip();
  if (!next) return roomBefore;
  const LTransition* nextOut = next->transition ? track->FindTransition(next->transition) : nullptr;
  const int64_t roomAfter =
      next->GetPosition() + (next->GetOut() - next->GetIn()) - (nextOut ? nextOut->durationA : 0) - m;
  // The transition reaches equally far to both sides, so the smaller room is doubled: 600 before
  // and 700 after allow 1200.
  return 2 * std::min(roomBefore, roomAfter);
}

// Matches are added to what handles already holds.
void LSequence::CollectClipsUsing(const LProject* project, LHandle a, LHandle b, LHandleArray& handles) const {
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->RefersToClip(project, a, b)) AppendToHandleArray(handles, c->GetHandle());
}

void LSequence::UpdateLengthAfterNudge() {
  int64_t end = 0;
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      end = std::max(end, c->GetPosition() + c->GetOut() - c->GetIn());
  // Must be read before SetLength, so that an out mark at the old end can follow the new one; an
  // earlier mark stays unless it lies past the end.
  const bool outAtEnd = out == length;
  if (end != length) SetLength(end);
  if (outAtEnd || out > end) SetOut(end);
  if (in > length) SetIn(length);
}

// Taking 20 to 30 and 90 to 120 from 0 to 100 leaves 0 to 20 and 30 to 90. The removed ranges may
// come in any order.
void SubtractTimeRanges(const LTimeRangeList& remove, const LTimeRangeList& from, LTimeRangeList& result) {
  for (const LTimeRange* r = from.First(); r; r = r->next) {
    // What is left of r, cut by every removed range in turn.
    LArray<LTimeRange> pieces;
    AppendToArray(pieces, LTimeRange{nullptr, r->start, r->end});
    for (const LTimeRange* x = remove.First(); x; x = x->next) {
      LArray<LTimeRange> cut;
      for (uint64_t i = 0; i < pieces.used; ++i) {
        const LTimeRange& p = pieces[i];
        // Ranges that merely touch do not overlap, so the piece stays whole.
        if (x->end <= p.start || x->start >= p.end) {
          AppendToArray(cut, p);
          continue;
        }
        if (x->start > p.start) AppendToArray(cut, LTimeRange{nullptr, p.start, x->start});
        if (x->end < p.end) AppendToArray(cut, LTimeRange{nullptr, x->end, p.end});
      }
      pieces = std::move(cut);
    }
    for (uint64_t i = 0; i < pieces.used; ++i)
      if (pieces[i].end > pieces[i].start) result.Append(pieces[i].start, pieces[i].end);
  }
}
