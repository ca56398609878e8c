// Dragging a track clip's edges: trimming and extending its start or end,
// with a roll into the neighbour or a ripple of what follows, and shrinking
// the edge transitions first so a trim always leaves them room.
#include <algorithm>
#include <limits>

#include "base/system/SettingsAccess.h"
#include "project/ClipServices.h"
#include "project/HandleList.h"
#include "project/EditKeys.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Stands for no following clip. Taking the smaller of this and the amount gives the whole amount,
// so nothing is left to roll or ripple.
constexpr int64_t kNoGap = std::numeric_limits<int64_t>::max();

LTransition* OwnTransition(LTrack& track, const LTrackClip& clip) {
  return clip.transition ? track.FindTransition(clip.transition) : nullptr;
}

// Narrows the transition around its middle to 2 * half; each side keeps
// what it had beyond the old half, up to half.
void Reshape(LTransition& t, int64_t oldHalf, int64_t half) {
  // With duration 100 and durationA 100, narrowing from half 50 to 30 gives durationA 60, the
  // whole new duration; a durationA of 70 would become 50.
  const int64_t a = half + std::min(half, t.durationA - oldHalf);
  const int64_t b = half + std::min(half, t.durationB - oldHalf);
  t.duration = 2 * half;
  t.durationA = a;
  t.durationB = b;
}

}  // namespace

// Makes room for a trim of amount before the edge itself moves. Each transition at the clip's
// edges is narrowed around its middle on the timeline, and the clips on both sides are cut back to
// the narrower shape.
void LSequence::ShrinkTransitionsForTrim(LTrackClip& clip, int64_t amount) {
  LTrack* track = nullptr;
  if (!FindTrackClip(clip.GetHandle(), &track) || !track) return;
  // Only the transition's numbers are copied here, because MoveClipStart and MoveClipEnd already
  // carry the linked clip along.
  auto followPartner = [&](const LTrackClip& clipA, const LTransition& shape) {
    LTrack* partnerTrack = nullptr;
    LTrackClip* partner = FindPartnerOf(clipA, &partnerTrack);
    if (!partner || !partnerTrack) return;
    if (LTransition* t = OwnTransition(*partnerTrack, *partner)) {
      t->duration = shape.duration;
      t->durationA = shape.durationA;
      t->durationB = shape.durationB;
    }
  };

  // Outgoing side: the transition into the successor.
  LTrackClip* successor = clip.NextClip();
  if (LTransition* own = OwnTransition(*track, clip); own && successor) {
    const int64_t h = own->duration / 2;
    // The transition starts durationA before the clip's end, and its middle lies h after that
    // start.
    const int64_t mid = clip.GetTimelineEnd() - own->durationA + h;
    const LTransition* into = track->FindTransitionInto(clip.GetHandle());
    const int64_t room = mid - clip.position - (into ? into->durationB : 0);
    // Keeping amount below room makes half at least 1. The reduced amount also applies to the
    // incoming side below.
    amount = std::min(amount, room - 1);
    const int64_t half = std::max<int64_t>(0, room - amount);
    // For a clip at 0 to 200 overlapped from 100 by the next, with duration and both sides 100,
    // mid is 150. An amount of 120 gives half 30, so the transition shrinks to 60, the clip ends
    // at 180 and the successor starts at 120.
    if (half < h) {
      Reshape(*own, h, half);
      followPartner(clip, *own);
      if (clip.GetTimelineEnd() > mid + half) MoveClipEnd(*track, clip, mid + half - clip.GetTimelineEnd());
      if (successor->position < mid - half) MoveClipStart(*track, *successor, mid - half - successor->position, true);
    }
  }

  // Incoming side: the predecessor's transition into this clip.
  LTransition* into = track->FindTransitionInto(clip.GetHandle());
  LTrackClip* before = into ? track->FindClip(into->clipA) : nullptr;
  if (!into || !before) return;
  const int64_t h = into->duration / 2;
  const int64_t mid = before->GetTimelineEnd() - into->durationA + h;
  const LTransition* own = OwnTransition(*track, clip);
  // Mirror of the outgoing side: the space from the middle of the incoming transition to where the
  // clip's own transition begins.
  const int64_t room = clip.GetTimelineEnd() - (own ? own->durationA : 0) - mid;
  amount = std::min(amount, room - 1);
  const int64_t half = std::max<int64_t>(0, room - amount);
  if (half >= h) return;
  Reshape(*into, h, half);
  followPartner(*before, *into);
  if (before->GetTimelineEnd() > mid + half) MoveClipEnd(*track, *before, mid + half - before->GetTimelineEnd());
  if (clip.position < mid - half) MoveClipStart(*track, clip, mid - half - clip.position, true);
}

// Uses the free time before the clip first, then takes the rest from the previous clip in a roll
// or pushes later clips back in a ripple. At position 500 with the previous clip ending at 300, an
// amount of 350 takes 200 from the gap and leaves 150.
void LSequence::ExtendClipStart(LTrack& track, LTrackClip& clip, int64_t amount, bool roll) {
  // A clip showing media cannot start before its first frame.
  if (!clip.IsStillSource()) amount = std::min(amount, clip.GetIn());
  if (amount <= 0) return;
  LTrackClip* previous = track.FindClipBefore(&clip);
  // Without a previous clip the free time runs down to 0. Overlapping clips would give a negative
  // gap, which counts as none.
  const int64_t gap = std::max<int64_t>(0, clip.position - (previous ? previous->GetTimelineEnd() : 0));
  const int64_t used = std::min(gap, amount);
  if (used > 0) MoveClipStart(track, clip, -used, true);
  int64_t rest = amount - used;
  const bool rolling = roll && previous != nullptr;
  // A roll leaves the previous clip a length of at least 1.
  if (rolling) rest = std::min(rest, previous->GetOut() - previous->GetIn() - 1);
  if (rest <= 0) return;
  MoveClipStart(track, clip, -rest, roll);
  if (rolling)
    MoveClipEnd(track, *previous, -rest);
  else
    RippleShift(track, clip, rest, false);
}

// Cuts amount off the start, keeping a length of at least 1. A roll gives the time to the touching
// previous clip, Alt leaves it as a gap, and otherwise the later clips ripple back.
void LSequence::TrimClipStart(LTrack& track, LTrackClip& clip, int64_t amount, bool roll) {
  amount = std::min(amount, clip.GetOut() - clip.GetIn() - 1);
  if (amount <= 0) return;
  LTrackClip* previous = track.FindClipBefore(&clip);
  // Only a neighbour that touches the clip can take the time of a roll.
  if (previous && previous->GetTimelineEnd() < clip.position) previous = nullptr;
  const bool rolling = roll && previous != nullptr;
  if (rolling && !previous->IsStillSource())
    amount = std::min(amount, previous->length - previous->GetOut());
  if (amount <= 0) return;
  // Has to come before the edge moves, while the transitions can still be measured against the old
  // edges.
  ShrinkTransitionsForTrim(clip, amount);
  // A roll keeps the clips touching, so the start moves with the position.
  const bool alt = IsEditKeyDown(kEditKeyAlt);
  // Without Alt or a roll only the in point moves: a clip at 100 to 300 trimmed by 40 stays at 100
  // and ends at 260, and the ripple of -40 closes up behind it.
  MoveClipStart(track, clip, amount, alt || rolling);
  if (rolling)
    MoveClipEnd(track, *previous, amount);
  else if (!alt)
    RippleShift(track, clip, -amount, false);
}

void LSequence::TrimClipEnd(LTrack& track, LTrackClip& clip, int64_t amount, bool roll) {
  amount = std::min(amount, clip.GetOut() - clip.GetIn() - 1);
  LTrackClip* successor = clip.NextClip();
  // A successor beyond a gap takes no part: the clip just gets shorter and the gap grows.
  if (successor && successor->position > clip.GetTimelineEnd()) successor = nullptr;
  // A rolled successor starts earlier in its media, so it can give no more than lies before its in
  // point.
  if (roll && successor && !successor->IsStillSource()) amount = std::min(amount, successor->GetIn());
  if (amount <= 0) return;
  ShrinkTransitionsForTrim(clip, amount);
  MoveClipEnd(track, clip, -amount);
  if (!successor) return;
  if (roll) {
    MoveClipStart(track, *successor, -amount, false);
    return;
  }
  RippleShift(track, clip, -amount, false);
  // If the ripple carried the successor past the start of this clip, its own start is cut until
  // both begin together: at 90 against a clip at 100 it loses 10.
  if (successor->position < clip.position)
    MoveClipStart(track, *successor, clip.position - successor->position, true);
}

// Fills the free time after the clip first. What is left shortens the successor in a roll or
// pushes later clips back in a ripple.
void LSequence::ExtendClipEnd(LTrack& track, LTrackClip& clip, int64_t amount, bool roll) {
  const bool still = clip.IsStillSource();
  // Stills and looped audio are not bound by the length of their media.
  if (!still && !clip.loopAudio) amount = std::min(amount, clip.length - clip.GetOut());
  if (amount <= 0) return;
  if (clip.loopAudio && clip.GetOut() + amount > clip.length &&
      ReadSettingBool(u"Settings", u"LoopAudioShowTip", true))
    WriteSettingString(u"Settings", u"LoopAudioShowTip", u"0");

  // The free time after the clip, or after its partner when that is less.
  LTrack* successorTrack = &track;
  LTrackClip* successor = clip.NextClip();
  int64_t gap = successor ? successor->position - clip.GetTimelineEnd() : kNoGap;
  LTrack* partnerTrack = nullptr;
  // MoveClipEnd lengthens the linked partner too, so the tighter of the two tracks sets the gap,
  // and its next clip becomes the one to roll.
  if (LTrackClip* partner = FindPartnerOf(clip, &partnerTrack); partner && partnerTrack) {
    LTrackClip* after = partner->NextClip();
    const int64_t partnerGap = after ? after->position - partner->GetTimelineEnd() : kNoGap;
    if (partnerGap < gap) {
      gap = partnerGap;
      successor = after;
      successorTrack = partnerTrack;
    }
  }
  // A successor overlapped by a transition gives a negative gap, which counts as no free time.
  const int64_t used = std::min(std::max<int64_t>(0, gap), amount);
  if (used > 0) MoveClipEnd(track, clip, used);
  int64_t rest = amount - used;
  if (rest <= 0 || !successor) return;
  if (roll) {
    // The successor keeps a length of at least 1.
    rest = std::min(rest, successor->GetOut() - successor->GetIn() - 1);
    if (rest <= 0) return;
    MoveClipEnd(track, clip, rest);
    MoveClipStart(*successorTrack, *successor, rest, true);
    return;
  }
  MoveClipEnd(track, clip, rest);
  RippleShift(track, clip, rest, false);
}

namespace {

// The edge moves change both clips of a linked pair, so a second pass over the partner would apply
// the same change twice.
bool IsPartnerOfHandled(const LTrackClip& clip, const LHandleArray& handled) {
  return clip.GetLinkedClip() != 0 && FindInHandleArray(handled, clip.GetLinkedClip()) >= 0;
}

}  // namespace

// Moves one edge of each selected clip, positive deltas going right. A startDelta other than 0
// takes precedence and endDelta is then ignored. Only the clip reached first in a linked pair is
// added to handles.
void LSequence::TrimSelectedClips(int64_t startDelta, int64_t endDelta, LHandleArray& handles, bool* lengthChanged) {
  const bool roll = IsEditKeyDown(kEditKeyShift);
  const int64_t oldLength = length;
  LHandleArray handled;
  for (const LHandleItem* item = selection; item; item = item->next) {
    LTrack* track = nullptr;
    LTrackClip* clip = FindTrackClip(item->handle, &track);
    if (!clip || !track || IsPartnerOfHandled(*clip, handled)) continue;
    AppendToHandleArray(handled, clip->GetHandle());
    if (startDelta < 0)
      ExtendClipStart(*track, *clip, -startDelta, roll);
    else if (startDelta >= 1)
      TrimClipStart(*track, *clip, startDelta, roll);
    else if (endDelta < 0)
      TrimClipEnd(*track, *clip, -endDelta, roll);
    else if (endDelta > 0)
      ExtendClipEnd(*track, *clip, endDelta, roll);
    if (clip->GetCacheIdWithEffects() != 0) clip->SetCacheIdWithEffects(AllocVideoCacheId());
    AppendToHandleArray(handles, clip->GetHandle());
  }
  // Runs after all clips are done and before the length is measured, so that both see the final
  // edges.
  ValidateFadesAndTransitions();
  UpdateLength(true);
  if (lengthChanged) *lengthChanged = length != oldLength;
}

void LSequence::ResizeClipsOf(LHandle originalHandle, int64_t newLength, LHandleArray& handles) {
  const bool roll = IsEditKeyDown(kEditKeyShift);
  LHandleArray all;
  // The handles are gathered first and each clip is looked up again in the loop, so no pointer has
  // to outlive an edit.
  CollectTrackClipHandlesOf(originalHandle, all);
  LHandleArray handled;
  for (uint64_t i = 0; i < all.used; ++i) {
    LTrack* track = nullptr;
    LTrackClip* clip = FindTrackClip(all[i], &track);
    if (!clip || !track || IsPartnerOfHandled(*clip, handled)) continue;
    AppendToHandleArray(handled, clip->GetHandle());
    AppendToHandleArray(handles, clip->GetHandle());
    const int64_t diff = newLength - clip->length;
    // Growth, or a cut that fits in the unused tail after out, needs no trim: with length 100 and
    // out 80, a new length of 90 takes 10 of the 20 unused.
    if (diff >= 1 || -diff < clip->length - clip->GetOut()) {
      clip->SetLength(clip->length + diff);
      // The partner gets the same difference rather than newLength, so any difference between the
      // two lengths stays.
      if (LTrackClip* partner = FindPartnerOf(*clip, nullptr)) partner->SetLength(partner->length + diff);
    } else {
      TrimClipEnd(*track, *clip, -diff, roll);
    }
  }
  ValidateFadesAndTransitions();
  UpdateLength(true);
}
