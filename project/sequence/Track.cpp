// Track construction and copies with their shared content, the clip list
// and finding clips on the timeline.
#include "project/sequence/Track.h"

#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "project/sequence/TrackContent.h"

// The lanes at index 3 of an audio track and index 5 of a video track start collapsed whatever
// collapsedLanes says.
LTrack::LTrack(int32_t trackKind, bool collapsedLanes)
    : handle(NewHandle()), kind(trackKind), multicamInit(trackKind == kTrackVideo) {
  for (bool& lane : collapsed) lane = collapsedLanes;
  if (kind == kTrackAudio) collapsed[3] = true;
  if (kind == kTrackVideo) collapsed[5] = true;
}

// The copy keeps the handle and shares the clips and transitions with the original until one of
// the two calls Own to change them. The link to the next track is not taken over.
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
      multicamInit(other.multicamInit),
      content_(other.content_) {
  for (int i = 0; i < kTrackLanes; ++i) collapsed[i] = other.collapsed[i];
  // Relaxed order is enough for adding a reference: the original holds one itself, so the content
  // cannot go away meanwhile.
  if (content_) content_->refs.fetch_add(1, std::memory_order_relaxed);
}

LTrack::~LTrack() { ReleaseTrackContent(content_); }

void FreeTrackList(LTrack*& head) { FreeList(head); }

// Shared content

const LTrackClip* LTrack::GetClips() const {
  return content_ ? static_cast<const LTrackClip*>(content_->clips) : nullptr;
}

// Meant for changing clips: shared content is copied first, so pointers from an earlier const call
// may belong to the other copy. Null means no clips or no memory for the copy, and code that only
// reads should go through a const track.
LTrackClip* LTrack::GetClips() {
  if (!content_ || !content_->clips) return nullptr;
  LTrackContent* own = Own();
  return own ? static_cast<LTrackClip*>(own->clips) : nullptr;
}

const LTransition* LTrack::GetTransitions() const { return content_ ? content_->transitions : nullptr; }

LTransition* LTrack::GetTransitions() {
  if (!content_ || !content_->transitions) return nullptr;
  LTrackContent* own = Own();
  return own ? own->transitions : nullptr;
}

// Two tracks without any content do not count as sharing.
bool LTrack::SharesContentWith(const LTrack& other) const { return content_ && content_ == other.content_; }

// Gives content that this track alone holds, which every change to clips or transitions needs
// first. It creates the content on first use and copies it while others share it; null means
// memory ran out.
LTrackContent* LTrack::Own() {
  if (!content_) return content_ = CheckedNew<LTrackContent>();
  // The acquire load makes changes by a holder that has since released the content visible before
  // this track writes to it.
  if (content_->refs.load(std::memory_order_acquire) == 1) return content_;
  // Copying before releasing means that a failure leaves the track with its shared content intact.
  LTrackContent* copy = CopyTrackContent(*content_);
  if (!copy) return nullptr;
  ReleaseTrackContent(content_);
  return content_ = copy;
}

// The clip list

bool LTrack::InsertClipSorted(LTrackClip* clip) {
  LTrackContent* own = clip ? Own() : nullptr;
  if (!own) return false;
  // The list stays ordered by position, and a clip at an equal position goes behind those already
  // there. FindClipAt relies on this order.
  LClip** link = &own->clips;
  while (*link && static_cast<LTrackClip*>(*link)->position <= clip->position) link = &(*link)->next;
  clip->next = *link;
  *link = clip;
  return true;
}

const LTrackClip* LTrack::FindClip(LHandle clipHandle) const {
  if (clipHandle == 0) return nullptr;
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip())
    if (c->GetHandle() == clipHandle) return c;
  return nullptr;
}

// Searches the const way first, so a miss copies nothing, and again after Own, since the first
// result may lie in the shared content and must not be changed.
LTrackClip* LTrack::FindClip(LHandle clipHandle) {
  if (!std::as_const(*this).FindClip(clipHandle) || !Own()) return nullptr;
  return const_cast<LTrackClip*>(std::as_const(*this).FindClip(clipHandle));
}

const LTrackClip* LTrack::FindClipBefore(const LTrackClip* clip) const {
  // By handle: clip may come from another copy of this track.
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip()) {
    const LClip* after = c->next;
    // A null clip asks for the last clip in the list. The first clip, or one not on this track,
    // gives null.
    if (clip ? after && after->GetHandle() == clip->GetHandle() : !after) return c;
  }
  return nullptr;
}

LTrackClip* LTrack::FindClipBefore(const LTrackClip* clip) {
  if (!std::as_const(*this).FindClipBefore(clip) || !Own()) return nullptr;
  return const_cast<LTrackClip*>(std::as_const(*this).FindClipBefore(clip));
}

// Deletes the clip with its own transition and that of the clip before it, which led into it.
void LTrack::RemoveClip(LHandle clipHandle) {
  if (!std::as_const(*this).FindClip(clipHandle)) return;
  LTrackContent* own = Own();
  if (!own) return;
  LClip** link = &own->clips;
  LTrackClip* before = nullptr;
  while (*link && (*link)->GetHandle() != clipHandle) {
    before = static_cast<LTrackClip*>(*link);
    link = &(*link)->next;
  }
  auto* clip = static_cast<LTrackClip*>(*link);
  if (!clip) return;
  if (before) {
    delete UnlinkTransition(before->transition);
    // Cleared so that the clip before does not keep the handle of a deleted transition.
    before->transition = 0;
    before->MarkModified();
  }
  delete UnlinkTransition(clip->transition);
  *link = clip->next;
  delete clip;
}

// Hands the clip over to the caller, who then owns it. Unlike RemoveClip it leaves the transitions
// in the list and only clears the clipB that named this clip.
LTrackClip* LTrack::UnlinkClip(LHandle clipHandle) {
  if (!std::as_const(*this).FindClip(clipHandle)) return nullptr;
  LTrackContent* own = Own();
  if (!own) return nullptr;
  LClip** link = &own->clips;
  while ((*link)->GetHandle() != clipHandle) link = &(*link)->next;
  auto* clip = static_cast<LTrackClip*>(*link);
  *link = clip->next;
  clip->next = nullptr;
  for (LTransition* t = own->transitions; t; t = t->next)
    if (t->clipB == clipHandle) t->clipB = 0;
  return clip;
}

bool LTrack::MoveClip(LHandle clipHandle, int64_t newPosition) {
  if (!std::as_const(*this).FindClip(clipHandle)) return false;
  LTrackContent* own = Own();
  if (!own) return false;
  LClip** link = &own->clips;
  while (*link && (*link)->GetHandle() != clipHandle) {
    // The transition leading into the clip joins it to its old neighbour, so it goes.
    if ((*link)->next && (*link)->next->GetHandle() == clipHandle) RemoveTransitionOf(static_cast<LTrackClip*>(*link));
    link = &(*link)->next;
  }
  auto* clip = static_cast<LTrackClip*>(*link);
  if (!clip || clip->position == newPosition) return false;
  *link = clip->next;
  // Changed only while the clip is out of the list, which would otherwise be out of order;
  // InsertClipSorted then finds the new place.
  clip->position = newPosition;
  clip->MarkModified();
  InsertClipSorted(clip);
  return true;
}

// The end of the clip that starts last, not the latest end: clips at 0 to 500 and 100 to 200 give
// 200. An empty track gives 0.
int64_t LTrack::GetLastClipEnd() const {
  const LTrackClip* last = GetClips();
  while (last && last->next) last = last->NextClip();
  return last ? last->GetTimelineEnd() : 0;
}

// Skips clips that start before the end reached so far: 0 to 100, 50 to 300 and 100 to 150 give
// 150.
int64_t LTrack::GetChainEnd() const {
  int64_t end = 0;
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip())
    if (c->position >= end) end = c->GetTimelineEnd();
  return end;
}

bool LTrack::IsRangeFree(int64_t start, int64_t end, LHandle except) const {
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip()) {
    if (c->GetHandle() == except) continue;
    // Clips that merely touch the range do not count: one at 100 to 200 leaves 200 to 300 free.
    if (c->position < end && c->position + (c->out - c->in) > start) return false;
  }
  return true;
}

const LTrackClip* LTrack::FindClipAt(int64_t time, const LTransition** transition) const {
  return FindClipAt(time, transition, false);
}

const LTrackClip* LTrack::FindClipAtPoint(int64_t time, const LTransition** transition) const {
  return FindClipAt(time, transition, true);
}

// A const search, repeated in the track's own content when it found
// something, which may then be changed.
template <typename Search>
LTrackClip* LTrack::FindOwned(LTrack& track, LTransition** transition, Search search) {
  const LTransition* found = nullptr;
  const LTrackClip* clip = search(std::as_const(track), &found);
  if ((clip || found) && track.Own()) clip = search(std::as_const(track), &found);
  else clip = nullptr, found = nullptr;
  if (transition) *transition = const_cast<LTransition*>(found);
  return const_cast<LTrackClip*>(clip);
}
LTrackClip* LTrack::FindClipAt(int64_t time, LTransition** transition) {
  return FindOwned(*this, transition, [time](const LTrack& t, const LTransition** x) { return t.FindClipAt(time, x); });
}

LTrackClip* LTrack::FindClipAtPoint(int64_t time, LTransition** transition) {
  return FindOwned(*this, transition,
                   [time](const LTrack& t, const LTransition** x) { return t.FindClipAtPoint(time, x); });
}

// Looks in the transitions first, then in the clips. With pointing, a transition's exact edges do
// not belong to it and a clip's end still does; without it, starts count and ends do not.
const LTrackClip* LTrack::FindClipAt(int64_t time, const LTransition** transition, bool pointing) const {
  if (transition) *transition = nullptr;
  for (const LTransition* t = GetTransitions(); t; t = t->next) {
    const LTrackClip* a = FindClip(t->clipA);
    if (!a) break;
    const LTrackClip* b = FindClip(t->clipB);
    const int64_t start = a->GetTimelineEnd() - t->durationA;
    const int64_t end = start + t->duration;
    if (pointing ? (start < time && time < end) : (start <= time && time < end)) {
      if (transition) *transition = t;
      // Clip B takes over at the middle, so a transition from 100 to 200 gives A up to 149 and B
      // from 150. Without a clip B it is A throughout.
      return b && time >= (start + end) / 2 ? b : a;
    }
  }
  for (const LTrackClip* c = GetClips(); c; c = c->NextClip()) {
    // In position order, the first clip that ends late enough decides, and a time before its start
    // lies in a gap. For clips at 0 to 100 and 100 to 200, time 100 gives the first when pointing
    // and the second otherwise.
    if (pointing ? time <= c->GetTimelineEnd() : time < c->GetTimelineEnd()) return time < c->position ? nullptr : c;
  }
  return nullptr;
}
