// Moving linked sound clips onto video frame boundaries, each off-grid clip
// (with the clips continuing it) onto a new audio track of its own.
#include <cmath>

#include "base/math/FrameRate.h"
#include "project/sequence/Sequence.h"

namespace {

// The clip carries on from prev without a cut in its source.
bool ContinuesSeamlessly(const LTrackClip& prev, const LTrackClip& clip) {
  return prev.GetOriginalClipHandle() == clip.GetOriginalClipHandle() &&
         clip.GetPosition() == prev.GetTimelineEnd() && clip.GetIn() == prev.GetOut();
}

// The first clip of the track that needs moving and its target time;
// null when every clip is on the grid.
const LTrackClip* FindOffGridClip(const LTrack& track, double frameRate, int64_t* target) {
  const LTrackClip* prev = nullptr;
  for (const LTrackClip* c = track.GetClips(); c; prev = c, c = c->NextClip()) {
    const int64_t p = c->GetPosition();
    if (c->GetLinkedClip() == 0 || p == 0) continue;
    if (prev && ContinuesSeamlessly(*prev, *c)) continue;
    const double frame = static_cast<double>(p) / (1000.0 / frameRate);
    if (FramesToMilliseconds(static_cast<int32_t>(std::ceil(frame)), frameRate) == p) continue;
    *target = FramesToMilliseconds(static_cast<int32_t>(std::trunc(frame)) + 1, frameRate);
    return c;
  }
  return nullptr;
}

}  // namespace

void LSequence::AlignLinkedAudioToFrames(double frameRate) {
  if (frameRate >= 1000.0 || frameRate <= 0.0) return;
  bool soloMode = false;
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == kTrackAudio && t->solo) soloMode = true;

  // The tracks present now: the new ones hold clips already on the grid.
  LHandleItem* sources = nullptr;
  CollectAudioTrackHandles(sources);
  for (const LHandleItem* s = sources; s; s = s->next) {
    LTrack* source = FindTrack(s->handle);
    for (;;) {
      const LTrack* reading = source;
      if (!reading->HasClips() || !source->output || (soloMode && !source->solo)) break;
      int64_t target = 0;
      const LTrackClip* found = FindOffGridClip(*reading, frameRate, &target);
      if (!found) break;
      const int64_t delta = target - found->GetPosition();

      // The clip and the run continuing it, by handle: the clips change hands.
      LHandleItem* run = nullptr;
      AppendHandle(run, found->GetHandle());
      for (const LTrackClip* prev = found, *c = found->NextClip(); c && ContinuesSeamlessly(*prev, *c);
           prev = c, c = c->NextClip())
        AppendHandle(run, c->GetHandle());

      LTrack* added = FindTrack(AddTrack(kTrackAudio));
      if (!added) {
        FreeHandleList(run);
        break;
      }
      added->volume = source->volume;
      added->pan = source->pan;
      if (soloMode) {
        source->solo = false;
        for (LTrack* t = tracks; t; t = t->next)
          if (t->kind == kTrackAudio) t->output = t == source || t == added;
        soloMode = false;
      }
      for (const LHandleItem* h = run; h; h = h->next) {
        LTrackClip* clip = source->UnlinkClip(h->handle);
        if (!clip) continue;
        clip->position += delta;
        clip->MarkModified();
        if (!added->InsertClipSorted(clip)) delete clip;
      }
      FreeHandleList(run);
    }
  }
  FreeHandleList(sources);
}
