// Changing a clip's speed: its times rescale, its linked clip follows, and
// on a timeline the clips after it close up or make room.
#include <cmath>

#include "project/ClipServices.h"
#include "project/Project.h"
#include "project/SpeedGrain.h"
#include "project/sequence/TimeRangeList.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

bool IsStillKind(int32_t kind) {
  return kind == kClipBlank || kind == kClipImage || kind == kClipText || kind == kClipTitle ||
         kind == kClipPlaceholderVideo || kind == kClipPlaceholderAudio;
}

// A track clip answers with the kind of the clip it places, so the checks on kind work alike for
// top-level and placed clips.
int32_t SourceKind(const LClip& clip) {
  return clip.GetType() == kClipTrackClip ? static_cast<const LTrackClip&>(clip).sourceKind : clip.GetType();
}

// The new speed x on the clip's chain and times: length, then in and out
// rescaled by old speed / |x|, mirrored when the direction changed.
void ApplySpeed(LProject& project, LClip& clip, double x, bool keepPitch, bool reverse) {
  // Read before SetSpeed replaces it, as the ratio below needs the old value.
  const double oldSpeed = clip.GetEffectChain().GetSpeed();
  clip.SetSpeed(x);
  clip.SetAudioPitchChange(keepPitch);
  if (clip.NeedsDecodeCache(&project))
    clip.SetCacheIdWithEffects(AllocVideoCacheId());
  else if (clip.GetEffectChain().IsActive())
    clip.SetCacheIdWithEffects(0);

  // Going from speed 1 to 2 gives 0.5, so in 40 and out 100 become 20 and 50. The sign is dropped
  // here; direction is handled by the mirroring.
  const double ratio = std::fabs(oldSpeed) / std::fabs(x);
  int64_t fileLength = 0;
  const int32_t kind = SourceKind(clip);
  const LClip* source = clip.GetType() == kClipTrackClip ? project.FindMediaClip(clip.GetOriginalClipHandle()) : &clip;
  const char16_t* path = source ? source->GetMediaPath() : nullptr;
  int64_t length = 0;
  // When the file's length can be read, the new length comes from it and not from the current
  // length, so rounding does not build up over repeated changes. Other clips scale the length they
  // have.
  if ((kind == kClipVideo || kind == kClipImageSequence) && path && GetVideoFileLength(path, &fileLength))
    length = static_cast<int64_t>(static_cast<double>(fileLength) / std::fabs(x));
  else
    length = static_cast<int64_t>(static_cast<double>(clip.GetLength()) * ratio);
  clip.SetLength(length);
  int64_t in = static_cast<int64_t>(static_cast<double>(clip.GetIn()) * ratio);
  int64_t out = static_cast<int64_t>(static_cast<double>(clip.GetOut()) * ratio);
  if (out > length) out = length;
  // Mirrors the range within the new length when the sign of x disagrees with reverse: length 100
  // with in 10 and out 40 becomes in 60 and out 90. Clamping out first keeps the mirrored in from
  // going below 0.
  if ((x < 0) != reverse) {
    const int64_t mirroredIn = length - out;
    out = length - in;
    in = mirroredIn;
  }
  clip.SetIn(in);
  clip.SetOut(out);
}

}  // namespace

// Rejects a speed of 0 or NaN, a linked handle that finds no clip and a track clip whose original
// is gone, each before the new speed is applied.
bool LProject::SetClipSpeed(LClip& clip, double speed, bool keepPitch, bool reverse) {
  if (speed == 0.0 || std::isnan(speed)) return false;
  const int32_t kind = SourceKind(clip);
  LClip* linked = nullptr;
  if (clip.GetLinkedClip() != 0) {
    linked = FindClip(clip.GetLinkedClip());
    if (!linked) return false;
  }
  // Stays 0 when the clip is not audio and has no linked clip to take a rate from.
  int32_t rate = 0;
  if (kind == kClipAudio)
    rate = clip.GetSampleRate();
  else if (linked)
    rate = linked->GetSampleRate();
  const bool isTrackClip = clip.GetType() == kClipTrackClip;
  // A still on a timeline is measured by its full length, other clips by the part between in and
  // out.
  const int64_t span = isTrackClip && IsStillKind(kind) ? clip.GetLength() : clip.GetOut() - clip.GetIn();
  const double x = RoundSpeedToStretchGrain(speed, span, rate);

  LSequence* sequence = isTrackClip ? FindSequenceOfClip(&clip) : nullptr;
  if (isTrackClip) {
    if (!FindMediaClip(clip.GetOriginalClipHandle())) return false;
    const auto newSpan = static_cast<int64_t>(static_cast<double>(span) / x);
    if (sequence && newSpan < span)
      sequence->ShrinkTransitionsForTrim(static_cast<LTrackClip&>(clip), span - newSpan);
  }
  LSequence* current = GetCurrentSequence();
  // Taken before ApplySpeed, because the shrinking branch below needs the earlier gaps to compare
  // with.
  LTimeRangeList gapsBefore;
  current->ComputeGaps(gapsBefore, nullptr);

  // Also has to be read before the times change: comparing it with the new end tells growth from
  // shrinking.
  const int64_t oldEnd = isTrackClip ? static_cast<LTrackClip&>(clip).GetTimelineEnd() : 0;
  ApplySpeed(*this, clip, x, keepPitch, reverse);
  if (linked && (kind == kClipVideo || kind == kClipAudio || clip.GetType() == kClipTrackClip)) {
    // The linked clip gets the already rounded speed, so both run at exactly the same rate.
    ApplySpeed(*this, *linked, x, keepPitch, reverse);
    if (SourceKind(*linked) == kClipVideo) linked->SetCacheIdWithEffects(AllocVideoCacheId());
  }

  // One locked track is enough to leave the other clips where they are.
  if (isTrackClip && sequence && !sequence->AnyTrackLocked()) {
    auto& placed = static_cast<LTrackClip&>(clip);
    const int64_t newEnd = placed.GetTimelineEnd();
    if (newEnd > oldEnd) {
      // Grown: what starts within the new length moves right to make room.
      LHandleItem* moved = nullptr;
      // Listing the changed clip and its linked clip first keeps the loop from moving either of
      // them.
      PushHandle(moved, placed.GetHandle());
      if (linked) PushHandle(moved, linked->GetHandle());
      for (LTrack* t = sequence->GetTracks(); t; t = t->next) {
        const LTrackClip* previous = nullptr;
        for (LTrackClip* c = t->GetClips(); c; previous = c, c = c->NextClip()) {
          if (ContainsHandle(moved, c->GetHandle())) continue;
          // Clips whose middle lies at or before the old end stay, as does the first clip of a
          // track. At position 100 and 40 long, the middle is 120, so with an old end of 120 the
          // clip is not moved.
          if (c->GetPosition() + (c->GetOut() - c->GetIn()) / 2 <= oldEnd || !previous) continue;
          const LTransition* joint = previous->transition ? t->FindTransition(previous->transition) : nullptr;
          // The duration of a joining transition is allowed as overlap: a previous end of 150, a
          // transition of 10 and a position of 120 give a move of 20. The previous clip may have
          // just moved itself, so a push travels down the track.
          const int64_t overlap = previous->GetTimelineEnd() - (joint ? joint->duration : 0) - c->GetPosition();
          if (overlap <= 0) continue;
          c->SetTimelinePosition(c->GetPosition() + overlap);
          PushHandle(moved, c->GetHandle());
          sequence->MoveLinkedClips(*c, overlap, moved);
        }
      }
      FreeHandleList(moved);
    } else if (newEnd < oldEnd) {
      // Shrunk: the gaps the change opened close.
      LTimeRangeList gapsNow, opened;
      sequence->ComputeGaps(gapsNow, nullptr);
      SubtractTimeRanges(gapsBefore, gapsNow, opened);
      sequence->RemoveTimeRanges(opened);
    }
  }
  RefreshSequence(current->GetHandle());
  // RefreshSequence returns early for a sequence that is not among the top-level clips, which can
  // be so for the default sequence; this call updates its length as well.
  current->UpdateLength(true);
  return true;
}
