/*
 * Looks up a clip's track or the current sequence on each call and returns one flag of it.
 */
#include "project/file/ProjectQueries.h"

#include "project/Project.h"
#include "project/clips/ClipTypes.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"

bool IsClipTrackLocked(LProject& project, LHandle clipHandle) {
  const LClip* clip = project.LookupClip(clipHandle);
  // An unknown handle, another kind of clip or a missing track counts as unlocked.
  if (!clip || clip->GetType() != kClipTrackClip) return false;
  const LTrack* track = project.FindTrackOfClip(clip);
  return track && track->locked;
}

bool IsCurrentSequenceMulticam(const LProject& project) {
  return project.GetCurrentSequence()->multicamEnabled;
}
