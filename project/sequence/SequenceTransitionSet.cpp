// Putting a transition between two clips and giving it a length: the clips
// after it ripple so the overlap matches, and the sound crossfade follows.
#include <algorithm>

#include "project/ClipServices.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

void LSequence::SetTransitionLength(LTrack& track, LTrackClip& clipA, LTransition& transition, int64_t length) {
  // No room at all leaves an empty transition rather than a negative one.
  length = std::max<int64_t>(0, std::min(length, GetMaxTransitionDuration(clipA) / 2 - 1));
  transition.duration = transition.durationA = transition.durationB = length;
  LTrackClip* next = clipA.NextClip();
  if (!next) return;
  const int64_t shift = clipA.GetTimelineEnd() - next->position - length;
  if (shift != 0) RippleShift(track, clipA, shift, true);
}

bool LSequence::SetTransition(LTransition* transition, LHandle clipHandle, bool defaultLength, int64_t duration,
                              int64_t maxDuration) {
  if (!transition) return false;
  LTrack* track = nullptr;
  LTrackClip* clip = FindTrackClip(clipHandle, &track);
  if (!clip || !track) return false;

  LTrackClip* successor = clip->NextClip();
  if (successor && successor->position > clip->GetTimelineEnd()) successor = nullptr;
  if (successor) {
    transition->clipB = successor->GetHandle();
    if (defaultLength)
      SetTransitionLength(*track, *clip, *transition, duration);
    else
      ResizeTransition(*transition, *clip, maxDuration / 2 < duration ? maxDuration : 2 * duration);
  } else {
    transition->durationB = 0;
    transition->durationA = transition->duration = duration;
  }

  track->RemoveTransitionOf(clip);
  const LTransition* attached = track->SetTransitionAfter(clipHandle, transition);
  if (attached) {
    track->FindTransition(attached->GetHandle())->cacheId = AllocVideoCacheId();
    if (successor && successor->GetEffectChain().HasEffects()) successor->SetCacheIdWithEffects(AllocVideoCacheId());
  }
  SyncAudioCrossfade(attached, *clip);
  return true;
}
