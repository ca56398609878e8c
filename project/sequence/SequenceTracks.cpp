// The track list of a sequence (adding, finding, counting, moving and
// removing tracks) and placing clips on its tracks.
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "project/sequence/Sequence.h"

namespace {

// The number a track name carries after the base name, 0 when none.
int64_t TrackNumber(const LStringW& name, const char16_t* base) {
  // Matches the first baseLength characters against base and reads the rest as a number, so "Video
  // Track 12" with base "Video Track" gives 12.
  uint64_t baseLength = StrLenW(base);
  // The cap leaves one place in rest for the terminator written after the loop.
  uint64_t length = name.length < kMaxPath - 1 ? name.length : kMaxPath - 1;
  // AddTrack takes only numbers above its running highest, which starts at 0, so -1 and 0 both
  // leave the numbering alone.
  if (length < baseLength || StrCompareNW(name.c_str(), base, baseLength) != 0) return -1;
  char16_t rest[kMaxPath];
  uint64_t n = 0;
  for (uint64_t i = baseLength; i < length; ++i) rest[n++] = name.data[i];
  while (n > 0 && rest[n - 1] <= 32) --n;
  rest[n] = 0;
  return StrToInt64W(rest);  // leading blanks and controls are skipped
}

}  // namespace

// Numbers the new track one above the highest number found for its base name, not by counting:
// with "Video Track 1" and "Video Track 3" the next is 4, so a removed track does not lead to a
// name that is still in use. The result is 0 when memory runs out.
LHandle LSequence::AddTrack(int32_t kind) {
  const char16_t* base = kind == kTrackVideo ? u"Video Track" : u"Audio Track";
  int64_t highest = 0;
  for (const LTrack* t = tracks; t; t = t->next)
    if (int64_t number = TrackNumber(t->name, base); number > highest) highest = number;
  // The first numbered track under a base name starts with its lanes open, later ones with them
  // collapsed.
  auto* track = CheckedNew<LTrack>(kind, highest != 0);
  if (!track) return 0;
  LStringW name;
  AppendFormatString(&name, u"%s %I64d", FormatArgs(base, highest + 1).data());
  name.Terminate();
  track->name = name;
  LTrack** link = &tracks;
  while (*link) link = &(*link)->next;
  *link = track;
  return track->handle;
}

const LTrack* LSequence::FindTrack(LHandle trackHandle) const {
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->handle == trackHandle) return t;
  return nullptr;
}

LTrack* LSequence::FindTrack(LHandle trackHandle) {
  return const_cast<LTrack*>(std::as_const(*this).FindTrack(trackHandle));
}

// Index counts only tracks of the given kind, or all tracks when kind is 0. Past the end, create
// adds a single track however far off the index is, and kind 0 creates nothing because there is no
// kind to give the track.
LHandle LSequence::GetTrackAt(int64_t index, int32_t kind, bool create) {
  int64_t i = 0;
  for (const LTrack* t = tracks; t; t = t->next) {
    if (kind != 0 && t->kind != kind) continue;
    if (i++ == index) return t->handle;
  }
  return create && kind != 0 ? AddTrack(kind) : 0;
}

// Counts the tracks of the given kind that stand before this one. The track itself need not be of
// that kind: for an audio track and the video kind the result is the number of video tracks ahead
// of it.
int64_t LSequence::GetTrackIndex(LHandle trackHandle, int32_t kind) const {
  int64_t before = 0;
  for (const LTrack* t = tracks; t; t = t->next) {
    if (t->handle == trackHandle) return before;
    if (kind == 0 || t->kind == kind) ++before;
  }
  return -1;
}

int64_t LSequence::CountTracks(int32_t kind) const {
  int64_t count = 0;
  for (const LTrack* t = tracks; t; t = t->next)
    if (kind == 0 || t->kind == kind) ++count;
  return count;
}

void LSequence::CollectVideoTrackHandles(LHandleItem*& list) const {
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == kTrackVideo) AppendHandle(list, t->handle);
}

void LSequence::CollectAudioTrackHandles(LHandleItem*& list) const {
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == kTrackAudio) AppendHandle(list, t->handle);
}

// Delta counts places among tracks of the same kind, while the list holds all kinds mixed, so the
// target is found by its index within the kind and the track is then relinked next to it.
bool LSequence::MoveTrack(LHandle trackHandle, int64_t delta) {
  const LTrack* track = FindTrack(trackHandle);
  if (!track || delta == 0) return false;
  const int32_t kind = track->kind;
  const int64_t index = GetTrackIndex(trackHandle, kind);
  const int64_t count = CountTracks(kind);
  if (kind == kTrackVideo) {
    if (delta > 0 && index == count - 1) return false;
    // Index 1 with delta -2 gives 0 here and is refused, as it would land before the first video
    // track.
    if (delta < 0 && index + 1 + delta <= 0) return false;
  }
  int64_t targetIndex = index + delta;
  if (targetIndex < 0) targetIndex = 0;
  // No track has the index count, so a move past the last one finds no target and is refused
  // below.
  if (targetIndex > count) targetIndex = count;
  LTrack* target = nullptr;
  int64_t i = 0;
  for (LTrack* t = tracks; t && !target; t = t->next)
    if (t->kind == kind && i++ == targetIndex) target = t;
  // Nothing is unlinked yet, so a refusal leaves the list as it was.
  if (!target) return false;

  LTrack** link = &tracks;
  while (*link != track) link = &(*link)->next;
  LTrack* moving = *link;
  *link = moving->next;
  // With delta not 0, only the clamp to 0 can lead here. The track is already out of the list, so
  // the search for target below would run off the end.
  if (target == moving) {
    moving->next = tracks;
    tracks = moving;
    return false;
  }
  LTrack** at = &tracks;
  while (*at != target) at = &(*at)->next;
  // Unlinking shifts later tracks one place forward, so a downward move goes behind the target: in
  // A B C, moving A by 1 gives B A C, and moving C by -1 gives A C B.
  if (delta > 0) at = &target->next;
  moving->next = *at;
  *at = moving;
  return true;
}

// Tracks of other kinds are ignored, and an empty list counts as locked.
bool LSequence::AllTracksLocked() const {
  for (const LTrack* t = tracks; t; t = t->next)
    if ((t->kind == kTrackAudio || t->kind == kTrackVideo) && !t->locked) return false;
  return true;
}

bool LSequence::AnyTrackLocked() const {
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->locked) return true;
  return false;
}

void LSequence::RemoveTrack(LHandle trackHandle) {
  if (trackHandle == 0) return;
  for (LTrack** link = &tracks; *link; link = &(*link)->next) {
    LTrack* t = *link;
    if (t->handle != trackHandle) continue;
    // Handles held elsewhere in the sequence are cleared before the track is deleted, so none is
    // left naming it.
    if (currentTrack == trackHandle) currentTrack = 0;
    for (LMulticamPoint* p = multicamPoints; p; p = p->next) RemoveFirstHandle(p->hiddenTracks, trackHandle);
    *link = t->next;
    delete t;
    return;
  }
}

LHandle LSequence::AddClipToTrack(const LProject* project, LClip& source, LHandle trackHandle, int64_t position) {
  LTrack* track = FindTrack(trackHandle);
  if (!track || !CanHoldClipOf(project, source)) return 0;
  auto* clip = CheckedNew<LTrackClip>(source, position, true);
  const LHandle added = clip ? clip->GetHandle() : 0;
  // A failed insert leaves the clip with this method, which therefore has to delete it.
  if (clip && !track->InsertClipSorted(clip)) {
    delete clip;
    UpdateLength(true);
    return 0;
  }
  UpdateLength(true);
  return added;
}

// On success the track owns the clip. A null clip with a valid track only brings the length up to
// date and returns true.
bool LSequence::InsertTrackClip(const LProject* project, LTrackClip* clip, LHandle trackHandle) {
  LTrack* track = FindTrack(trackHandle);
  if (!track || (clip && !CanHoldClipOf(project, *clip))) return false;
  // Out of memory the clip stays the caller's, as for a refused clip.
  if (clip && !track->InsertClipSorted(clip)) return false;
  UpdateLength(true);
  return true;
}

int64_t LSequence::UpdateLength(bool adjust) {
  // The end of every clip as the timeline shows it (a still clip plays its
  // length, not out - in).
  int64_t end = 0;
  // Going through a const track reads shared content without making a copy of it.
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetTimelineEnd() > end) end = c->GetTimelineEnd();
  // Must run before SetLength, since it compares with the old length: with length and out both 100
  // and a new end of 150, out follows to 150, while an out of 80 stays at 80.
  if (adjust && (out == 0 || out == length)) SetOut(end);
  SetLength(end);
  if (adjust) {
    if (out > end) SetOut(end);
    if (in > length) SetIn(length);
  }
  return end;
}
