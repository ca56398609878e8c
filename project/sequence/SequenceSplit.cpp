// Cutting track clips: one clip (with its linked partner) at a time, a
// track at a time, or a clip at several times, keeping the transitions
// around the cut inside the clips they join.
#include <cstdlib>

#include "project/ClipServices.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Cuts track clips in two and repairs the links and transitions that the cut touches. The public
// entry points check the time and hand over to SplitWithPartner, which cuts the linked partner on
// its track, then the clip, and links the two right parts to each other. Each single cut goes
// through SplitOnTrack, which shrinks the transitions on both sides before it inserts the right
// part. A transition is found through the clip on its left, whose transition field holds its
// handle.
void RenewWithEffectsId(LTrackClip& clip) {
  if (clip.GetCacheIdWithEffects() != 0) clip.SetCacheIdWithEffects(AllocVideoCacheId());
}

}  // namespace

// Shrinks the transition between clipA and clipB so that it reaches no further from its midpoint
// than the cut. With clipA ending at 100, a duration of 20 and durationA 10, the midpoint is 100;
// a cut at 104 gives d = 4, so the transition becomes 8 long with 4 on each side.
void LSequence::FitTransitionAfterSplit(LTrack& track, LTrackClip* clipA, LTrackClip* clipB, int64_t time) {
  if (!clipA || !clipB || clipA->transition == 0) return;
  LTransition* t = track.FindTransition(clipA->transition);
  if (!t) return;
  const int64_t half = t->duration / 2;
  const int64_t midpoint = clipA->GetTimelineEnd() - t->durationA + half;
  int64_t d = std::llabs(time - midpoint);
  // Keeps at least one unit of clipA outside the transition: a right part from 95 to 100 with its
  // midpoint at 100 gives d = 5, its whole duration, so 4 is used.
  if (d == clipA->GetDuration()) --d;
  // The cut lies outside the transition or on its edge, so it already fits.
  if (d >= half) return;
  if (clipA->GetTimelineEnd() > midpoint + d) clipA->SetDuration(midpoint + d - clipA->position);
  if (clipB->position < midpoint - d) {
    const int64_t target = std::max(clipA->position + 1, midpoint - d);
    const int64_t shift = target - clipB->position;
    clipB->position = target;
    // The in point moves as far as the position, so what stays of the clip keeps its place in
    // time.
    clipB->SetIn(clipB->GetIn() + shift);
    clipB->MarkModified();
  }
  t->durationA = clipA->GetTimelineEnd() + d - midpoint;
  t->durationB = d + midpoint - clipB->position;
  t->duration = 2 * d;
  t->clipA = clipA->GetHandle();
  t->clipB = clipB->GetHandle();
  if (t->cacheId != 0) t->cacheId = AllocVideoCacheId();
}

// For a transition with no clip after it. It is cut down to leave one unit of the clip free: with
// the end at 100 and a cut at 95, a duration of 10 becomes 4, all of it on clipA's side.
void LSequence::FitTransitionAtEnd(LTrack& track, LTrackClip* clip, int64_t time) {
  if (!clip || clip->transition == 0) return;
  LTransition* t = track.FindTransition(clip->transition);
  if (!t) return;
  const int64_t room = clip->GetTimelineEnd() - time - 1;
  if (room >= t->duration) return;
  t->duration = t->durationA = room;
  t->durationB = 0;
  t->cacheId = AllocVideoCacheId();
}

LTrackClip* LSequence::SplitOnTrack(LTrack& track, LTrackClip& clip, int64_t time) {
  // Both neighbours are read before the cut, while clip still stands alone between them; the right
  // part joins the track only at InsertClipSorted.
  LTrackClip* before = track.FindClipBefore(&clip);
  LTrackClip* after = clip.NextClip();
  LTrackClip* right = clip.SplitAt(time);
  if (!right) return nullptr;
  RenewWithEffectsId(*right);
  // The transition after the cut now belongs to the right part.
  if (LTransition* t = right->transition ? track.FindTransition(right->transition) : nullptr)
    t->clipA = right->GetHandle();
  FitTransitionAfterSplit(track, before, &clip, time);
  if (after)
    FitTransitionAfterSplit(track, right, after, time);
  else
    FitTransitionAtEnd(track, right, time);
  if (!track.InsertClipSorted(right)) {
    delete right;
    return nullptr;
  }
  return right;
}

// A partnerKind of 0 looks for the partner on tracks of any kind. The clip's own track is left
// out, and the search reads through const so that only the track holding the partner is opened for
// change.
LTrackClip* LSequence::SplitWithPartner(LTrack& track, LTrackClip& clip, int64_t time, int32_t partnerKind) {
  const LHandle partnerHandle = clip.GetLinkedClip();
  LTrack* partnerTrack = nullptr;
  if (partnerHandle != 0) {
    for (LTrack* t = tracks; t && !partnerTrack; t = t->next)
      if ((partnerKind == 0 || t->kind == partnerKind) && t != &track &&
          static_cast<const LTrack*>(t)->FindClip(partnerHandle))
        partnerTrack = t;
  }
  LTrackClip* partnerRight = nullptr;
  if (partnerTrack) {
    if (LTrackClip* partner = partnerTrack->FindClip(partnerHandle))
      partnerRight = SplitOnTrack(*partnerTrack, *partner, time);
  }
  LTrackClip* right = SplitOnTrack(track, clip, time);
  if (!right) return nullptr;
  // The left parts keep their old link to each other. Without a right part on the partner's side
  // the new clip is left unlinked.
  right->SetLinkedClip(partnerRight ? partnerRight->GetHandle() : 0);
  if (partnerRight) partnerRight->SetLinkedClip(right->GetHandle());
  return right;
}

bool LSequence::SplitClipAt(LHandle clipHandle, int64_t time) {
  LTrack* track = nullptr;
  LTrackClip* clip = FindTrackClip(clipHandle, &track);
  if (!clip) return false;
  // Both parts of a linked pair are cut, or neither.
  if (clip->GetLinkedClip() != 0) {
    const LTrackClip* partner = static_cast<const LSequence*>(this)->FindTrackClip(clip->GetLinkedClip());
    if (partner && (time <= partner->GetPosition() || time >= partner->GetTimelineEnd())) return false;
  }
  // A cut on an edge would leave an empty part: a clip from 100 to 200 takes times 101 to 199.
  if (time <= clip->GetPosition() || time >= clip->GetTimelineEnd()) return false;
  return SplitWithPartner(*track, *clip, time, 0) != nullptr;
}

bool LSequence::SplitTrackAt(LTrack& track, int64_t time) {
  for (LTrackClip* c = track.GetClips(); c; c = c->NextClip()) {
    // Relies on clips being in order of position: once one starts at or after the time, no later
    // clip can cover it.
    if (c->GetPosition() >= time) return false;
    if (time < c->GetTimelineEnd()) return SplitWithPartner(track, *c, time, 0) != nullptr;
  }
  return false;
}

// Offsets count from the clip's start and must ascend, as the loop stops at the first one at or
// past upper. For a clip at 1000, offsets 50 and 120 cut at 1050 and 1120. Cuts already made stay
// when a later one fails.
bool LSequence::SplitClipAtTimes(LHandle clipHandle, const LArray<int64_t>& offsets) {
  LTrack* track = nullptr;
  LTrackClip* clip = FindTrackClip(clipHandle, &track);
  if (!clip || offsets.used == 0) return false;
  int64_t lower = 0, upper = clip->GetOut() - clip->GetIn();
  // Half of each neighbouring transition is closed to cuts: with a duration of 20 before the clip,
  // offset 10 is skipped and 11 is used.
  if (const LTrackClip* before = track->FindClipBefore(clip); before && before->transition)
    if (const LTransition* t = static_cast<const LTrack*>(track)->FindTransition(before->transition))
      lower = t->duration / 2;
  if (clip->NextClip() && clip->transition)
    if (const LTransition* t = static_cast<const LTrack*>(track)->FindTransition(clip->transition))
      upper -= t->duration / 2;
  const int32_t partnerKind = track->kind == kTrackVideo ? kTrackAudio : kTrackVideo;
  const int64_t start = clip->GetPosition();
  bool any = false;
  LTrackClip* piece = clip;
  for (uint64_t i = 0; i < offsets.used; ++i) {
    if (offsets[i] >= upper) break;
    if (offsets[i] <= lower) continue;
    // Each cut continues on the right part just made, while start remains that of the uncut clip.
    piece = SplitWithPartner(*track, *piece, start + offsets[i], partnerKind);
    if (!piece) return false;
    any = true;
  }
  return any;
}
