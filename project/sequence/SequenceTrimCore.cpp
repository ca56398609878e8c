// The core of dragging a track clip's edges: moving its in or out point
// (with its linked partner) and shrinking the transitions at its edges so
// they stay inside the clip.
#include <algorithm>

#include "project/ClipServices.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// An id of 0 stays 0, so only a clip that already has one gets a new one.
void RenewWithEffectsId(LTrackClip& clip) {
  if (clip.GetCacheIdWithEffects() != 0) clip.SetCacheIdWithEffects(AllocVideoCacheId());
}

}  // namespace

// Null when the clip is not linked or its partner is not found in this sequence. Callers that need
// no track pass null for partnerTrack.
LTrackClip* LSequence::FindPartnerOf(const LTrackClip& clip, LTrack** partnerTrack) {
  if (clip.GetLinkedClip() == 0) return nullptr;
  return FindTrackClip(clip.GetLinkedClip(), partnerTrack);
}

// A positive delta trims the start and a negative one extends it. With movePosition the end stays
// put on the timeline; without it the start stays and the end shifts by -delta, which the caller
// makes up for with a ripple. Returns the new cache id of the transition into the clip, or 0 when
// there is none.
uint16_t LSequence::MoveClipStart(LTrack& track, LTrackClip& clip, int64_t delta, bool movePosition) {
  // The cues keep their place on the timeline while the clip moves under
  // them, then find the clip that now plays there.
  UnanchorAllSubtitleClips();
  // A still has no media to skip, so the change goes into its length: in 0 and out 100 with a
  // delta of 30 leave 70.
  if (clip.IsStillSource()) {
    const int64_t kept = clip.GetOut() - delta - clip.GetIn();
    clip.SetLength(kept);
    clip.SetOut(kept);
    RenewWithEffectsId(clip);
  } else {
    clip.SetIn(clip.GetIn() + delta);
  }
  if (movePosition) clip.SetTimelinePosition(clip.position + delta);
  // The partner takes the clip's resulting values rather than the delta, so the two edges match
  // afterwards.
  if (LTrackClip* partner = FindPartnerOf(clip, nullptr)) {
    if (partner->IsStillSource()) {
      partner->SetLength(clip.GetOut() - clip.GetIn());
      partner->SetOut(clip.GetOut() - clip.GetIn());
      RenewWithEffectsId(*partner);
    } else {
      partner->SetIn(clip.GetIn());
    }
    if (movePosition) partner->SetTimelinePosition(clip.position);
  }
  ReanchorAllSubtitleClips();
  // Only a trim can leave the transitions too long for the clip.
  if (delta > 0) FitEdgeTransitions(clip, track, true);
  // Looked up after the fitting, which may have removed it.
  LTransition* into = track.FindTransitionInto(clip.GetHandle());
  if (!into) return 0;
  into->cacheId = AllocVideoCacheId();
  return into->cacheId;
}

// A positive delta extends the end and a negative one trims it; limits on the media are the
// caller's task. Returns the new cache id of the clip's own transition, or 0 when there is none.
uint16_t LSequence::MoveClipEnd(LTrack& track, LTrackClip& clip, int64_t delta) {
  clip.SetOut(clip.GetOut() + delta);
  if (clip.IsStillSource()) {
    // For a still, length and out are the same point, so length follows the out just set.
    clip.SetLength(clip.GetOut());
    RenewWithEffectsId(clip);
  }
  if (LTrackClip* partner = FindPartnerOf(clip, nullptr)) {
    partner->SetOut(clip.GetOut());
    if (partner->IsStillSource()) {
      partner->SetLength(clip.length);
      RenewWithEffectsId(*partner);
    }
  }
  ReanchorAllSubtitleClips();
  if (delta < 0) FitEdgeTransitions(clip, track, false);
  LTransition* own = clip.transition ? track.FindTransition(clip.transition) : nullptr;
  if (!own) return 0;
  own->cacheId = AllocVideoCacheId();
  return own->cacheId;
}

// Shortens the transitions at both edges until their parts inside the clip fit between in and out,
// and removes those with nothing left. The partners' transitions follow.
void LSequence::FitEdgeTransitions(LTrackClip& clip, LTrack& track, bool atStart) {
  LTransition* into = track.FindTransitionInto(clip.GetHandle());
  LTransition* own = clip.transition ? track.FindTransition(clip.transition) : nullptr;
  const int64_t a = into ? into->durationB : 0;
  const int64_t d = own ? own->durationA : 0;
  // With in 0, out 50, an incoming part of 30 and an outgoing part of 40, the overflow is 20.
  const int64_t overflow = clip.GetIn() + a + d - clip.GetOut();
  if (overflow <= 0) return;

  // The trimmed side gives way first, then the other one.
  const int64_t trimmed = atStart ? a : d, other = atStart ? d : a;
  // Trimming that clip at the start cuts its incoming part from 30 to 10 and keeps the 40. With
  // out 35 the overflow is 35 and f is -5, so the incoming part drops to 0 and the outgoing one to
  // 35.
  const int64_t f = trimmed - overflow;
  const int64_t newTrimmed = f > 0 ? f : 0;
  const int64_t newOther = f > 0 ? other : std::max<int64_t>(0, other + f);
  const int64_t newA = atStart ? newTrimmed : newOther;
  const int64_t newD = atStart ? newOther : newTrimmed;

  bool intoChanged = false, intoGone = false, ownChanged = false, ownGone = false;
  LHandle intoClipA = 0;
  if (into && a != newA) {
    const int64_t l = a - newA;
    into->durationA -= l;
    into->durationB -= l;
    into->duration -= l;
    into->durationB = std::min(into->durationB, into->duration);
    intoChanged = true;
    intoGone = into->duration <= 0 || into->durationB <= 0 || into->durationA <= 0;
    // Kept aside because the transition itself is gone by the time its clip has to be found.
    intoClipA = into->clipA;
  }
  if (own && d != newD) {
    const int64_t m = d - newD;
    own->durationA -= m;
    own->duration -= m;
    own->durationB = std::max<int64_t>(0, own->durationB - m);
    own->durationA = std::min(own->durationA, own->duration);
    ownChanged = true;
    // A durationB of 0 is no reason to remove it, since SetTransition gives a transition without a
    // touching successor just that.
    ownGone = own->duration <= 0 || own->durationA <= 0;
  }

  // Linked partners' transitions take the same shape (or go too).
  auto follow = [&](LHandle clipAHandle, const LTransition& shape, bool gone) {
    const LTrackClip* clipA = static_cast<const LSequence*>(this)->FindTrackClip(clipAHandle);
    if (!clipA || clipA->GetLinkedClip() == 0) return;
    LTrack* partnerTrack = nullptr;
    LTrackClip* partner = FindTrackClip(clipA->GetLinkedClip(), &partnerTrack);
    if (!partner || partner->transition == 0) return;
    if (gone) {
      partnerTrack->RemoveTransitionOf(partner);
      return;
    }
    if (LTransition* t = partnerTrack->FindTransition(partner->transition)) {
      t->duration = shape.duration;
      t->durationA = shape.durationA;
      t->durationB = shape.durationB;
    }
  };
  // The partners are handled before the removals below, as follow still reads the shapes of into
  // and own.
  if (intoChanged) follow(intoClipA, *into, intoGone);
  if (ownChanged) follow(clip.GetHandle(), *own, ownGone);
  if (intoGone)
    if (LTrackClip* before = track.FindClip(intoClipA)) track.RemoveTransitionOf(before);
  if (ownGone) track.RemoveTransitionOf(&clip);
}
