// Nudging a track clip and its linked partner by one frame, pushing the
// neighbours they now overlap out of the way.
#include <algorithm>

#include "base/math/FrameRate.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// One frame of the clip's picture in milliseconds, at least 1.
int64_t FrameStep(const LTrackClip& clip) {
  double rate = 0.0, scale = 0.0;
  clip.GetFrameRate(&rate, &scale);
  return std::max<int64_t>(1, FramesToMilliseconds(1, std::max(rate, 1.0)));
}

}  // namespace

void LSequence::NudgeMove(LHandle clipHandle, int64_t delta, LHandleItem*& moved) {
  if (ContainsHandle(moved, clipHandle)) return;
  LTrack* track = nullptr;
  LTrackClip* before = nullptr;
  LTrackClip* clip = FindTrackClip(clipHandle, &track, &before);
  if (!clip) return;
  PushHandle(moved, clipHandle);
  // A transition joining the clip to a neighbour it moves away from goes.
  if (delta < 0) {
    if (clip->transition) track->RemoveTransitionOf(clip);
  } else if (before && before->transition) {
    const LTransition* t = static_cast<const LTrack*>(track)->FindTransition(before->transition);
    if (t && t->clipB == clipHandle) track->RemoveTransitionOf(before);
  }
  const LHandle partner = FindTrackClip(clipHandle)->GetLinkedClip();
  track->MoveClip(clipHandle, FindTrackClip(clipHandle)->GetPosition() + delta);
  if (LTrackClip* c = FindTrackClip(clipHandle)) c->MarkModified();
  if (partner != 0) NudgeMove(partner, delta, moved);

  // The neighbour now overlapped is pushed just clear of the clip.
  const LTrackClip* self = static_cast<const LSequence*>(this)->FindTrackClip(clipHandle);
  if (!self) return;
  if (delta > 0) {
    const LTrackClip* next = self->NextClip();
    while (next && ContainsHandle(moved, next->GetHandle())) next = next->NextClip();
    if (next && next->GetPosition() < self->GetTimelineEnd())
      NudgeMove(next->GetHandle(), self->GetTimelineEnd() - next->GetPosition(), moved);
  } else {
    const LTrack* reading = track;
    const LTrackClip* prev = reading->FindClipBefore(self);
    if (prev && !ContainsHandle(moved, prev->GetHandle()) && prev->GetTimelineEnd() > self->GetPosition())
      NudgeMove(prev->GetHandle(), std::min<int64_t>(0, self->GetPosition() - prev->GetTimelineEnd()), moved);
  }
}

bool LSequence::NudgeClip(LHandle clipHandle, bool later) {
  LTrack* track = nullptr;
  const LTrackClip* clip = FindTrackClip(clipHandle, &track);
  if (!clip) return false;
  // The picture leads a linked pair: its frames set the step.
  const LTrackClip* lead = clip;
  if (track->kind == kTrackAudio && clip->GetLinkedClip() != 0)
    if (const LTrackClip* partner = static_cast<const LSequence*>(this)->FindTrackClip(clip->GetLinkedClip()))
      lead = partner;
  const int64_t step = FrameStep(*lead);
  LHandleItem* moved = nullptr;
  NudgeMove(lead->GetHandle(), later ? step : -step, moved);
  FreeHandleList(moved);

  if (!later) {
    // What went before 0 is trimmed at its start, or deleted when nothing
    // of it is left.
    for (LTrack* t = tracks; t; t = t->next) {
      for (;;) {
        const LTrackClip* first = static_cast<const LTrack*>(t)->GetClips();
        if (!first || first->GetPosition() >= 0) break;
        const LHandle h = first->GetHandle();
        if (first->GetTimelineEnd() <= 0) {
          DeleteClip(h, false);
          continue;
        }
        LTrackClip* c = t->FindClip(h);
        const int64_t overshoot = -c->GetPosition();
        if (c->transition) t->RemoveTransitionOf(c);
        c = t->FindClip(h);
        const int64_t duration = c->GetDuration();
        c->SetIn(c->GetIn() + overshoot);
        // The end stays where it was.
        if (!c->trimmed) c->SetLength(duration - overshoot);
        c->SetTimelinePosition(0);
        break;
      }
    }
  }
  UpdateLengthAfterNudge();
  return true;
}

bool LSequence::NudgeClipEarlier(LHandle clipHandle) { return NudgeClip(clipHandle, false); }
bool LSequence::NudgeClipLater(LHandle clipHandle) { return NudgeClip(clipHandle, true); }
