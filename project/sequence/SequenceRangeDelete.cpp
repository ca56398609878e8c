// Deleting stretches of time: a range of one track, or ranges emptied on
// every track, with linked partners and clip groups kept together.
#include "project/ArrayAppend.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Sequence.h"

void LSequence::DeleteRangeOnTrack(LHandle trackHandle, int64_t start, int64_t end) {
  LTrack* track = FindTrack(trackHandle);
  if (!track) return;
  SplitTrackAt(*track, start);
  SplitTrackAt(*track, end);
  // The clips inside are chosen before any is deleted: closing a gap pulls
  // later clips into the range.
  LHandleItem* inside = nullptr;
  for (const LTrackClip* c = static_cast<const LTrack*>(track)->GetClips(); c; c = c->NextClip())
    if (c->GetPosition() >= start && c->GetTimelineEnd() <= end) AppendHandle(inside, c->GetHandle());
  int64_t removed = 0;
  for (const LHandleItem* h = inside; h; h = h->next) {
    const LTrackClip* c = static_cast<const LSequence*>(this)->FindTrackClip(h->handle);
    if (!c) continue;  // went as a partner
    const int64_t duration = c->GetDuration();
    if (DeleteClip(h->handle, true)) removed += duration;
  }
  FreeHandleList(inside);
  if (end - removed - start > 0) CloseGapOnTrack(*track, start, end - removed);
  UpdateLength(true);
}

namespace {

struct LGroupedClip {
  LHandle handle = 0;
  int64_t group = 0;
};

}  // namespace

void LSequence::RemoveTimeRanges(const LTimeRangeList& ranges) {
  LArray<int64_t> removal;  // per group: 0 before the first range, then each range's length
  AppendToArray(removal, int64_t{0});
  for (const LTimeRange* r = ranges.First(); r; r = r->next) AppendToArray(removal, r->end - r->start);
  if (removal.used < 2) return;

  LArray<LGroupedClip> clips;
  for (const LTrack* t = tracks; t; t = t->next) {
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      int64_t group = 0, k = 1;
      for (const LTimeRange* r = ranges.First(); r; r = r->next, ++k)
        if (c->GetPosition() >= r->start) group = k;
      AppendToArray(clips, LGroupedClip{c->GetHandle(), group});
    }
  }
  auto groupOf = [&](LHandle handle) -> int64_t {
    for (uint64_t i = 0; i < clips.used; ++i)
      if (clips[i].handle == handle) return clips[i].group;
    return -1;
  };

  // A group holding a partner or a fellow group member of a clip counted
  // earlier moves with that clip instead of closing its own range.
  LArray<bool> excluded;
  for (uint64_t g = 0; g < removal.used; ++g) AppendToArray(excluded, false);
  for (uint64_t g = 0; g < removal.used; ++g) {
    if (excluded.used == removal.used && excluded[g]) continue;
    for (uint64_t i = 0; i < clips.used; ++i) {
      if (clips[i].group != static_cast<int64_t>(g)) continue;
      const LTrackClip* c = static_cast<const LSequence*>(this)->FindTrackClip(clips[i].handle);
      if (!c) continue;
      auto exclude = [&](LHandle other) {
        const int64_t h = groupOf(other);
        if (h < 0 || h == static_cast<int64_t>(g)) return;
        removal[h] = 0;
        if (excluded.used == removal.used) excluded[h] = true;
      };
      if (c->GetLinkedClip() != 0) exclude(c->GetLinkedClip());
      if (const LClipGroup* group = FindClipGroupOf(c->GetHandle()))
        for (uint64_t m = 0; m < group->members.used; ++m)
          if (group->members[m] != c->GetHandle()) exclude(group->members[m]);
    }
  }

  LHandleItem* moved = nullptr;
  int64_t sum = 0;
  for (uint64_t g = 0; g < removal.used; ++g) {
    sum += removal[g];
    if (sum == 0) continue;
    for (uint64_t i = 0; i < clips.used; ++i) {
      if (clips[i].group != static_cast<int64_t>(g) || ContainsHandle(moved, clips[i].handle)) continue;
      LTrackClip* c = FindTrackClip(clips[i].handle);
      if (!c) continue;
      PushHandle(moved, clips[i].handle);
      c->position -= sum;
      c->MarkModified();
      MoveLinkedClips(*c, -sum, moved);
    }
  }
  FreeHandleList(moved);
  UpdateLength(true);
}
