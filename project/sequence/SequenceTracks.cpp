// The track list of a sequence and placing clips on its tracks.
#include "base/CheckedAlloc.h"
#include "base/Format.h"
#include "base/NumberText.h"
#include "project/sequence/Sequence.h"

namespace {

// The number a track name carries after the base name, 0 when none.
int64_t TrackNumber(const LStringW& name, const char16_t* base) {
  uint64_t baseLength = StrLenW(base);
  uint64_t length = name.length < kMaxPath - 1 ? name.length : kMaxPath - 1;
  if (length < baseLength || StrCompareNW(name.c_str(), base, baseLength) != 0) return -1;
  char16_t rest[kMaxPath];
  uint64_t n = 0;
  for (uint64_t i = baseLength; i < length; ++i) rest[n++] = name.data[i];
  while (n > 0 && rest[n - 1] <= 32) --n;
  rest[n] = 0;
  return StrToInt64W(rest);  // leading blanks and controls are skipped
}

}  // namespace

LHandle LSequence::AddTrack(int32_t kind) {
  const char16_t* base = kind == kTrackVideo ? u"Video Track" : u"Audio Track";
  int64_t highest = 0;
  for (const LTrack* t = tracks; t; t = t->next)
    if (int64_t number = TrackNumber(t->name, base); number > highest) highest = number;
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

LTrack* LSequence::FindTrack(LHandle trackHandle) const {
  for (LTrack* t = tracks; t; t = t->next)
    if (t->handle == trackHandle) return t;
  return nullptr;
}

void LSequence::RemoveTrack(LHandle trackHandle) {
  if (trackHandle == 0) return;
  for (LTrack** link = &tracks; *link; link = &(*link)->next) {
    LTrack* t = *link;
    if (t->handle != trackHandle) continue;
    if (currentTrack == trackHandle) currentTrack = 0;
    for (LMulticamPoint* p = multicamPoints; p; p = p->next) RemoveFirstHandle(p->hiddenTracks, trackHandle);
    *link = t->next;
    delete t;
    return;
  }
}

LTrackClip* LSequence::FindTrackClip(LHandle clipHandle, LTrack** track) const {
  if (track) *track = nullptr;
  if (clipHandle == 0) return nullptr;
  for (LTrack* t = tracks; t; t = t->next) {
    if (LTrackClip* c = t->FindClip(clipHandle)) {
      if (track) *track = t;
      return c;
    }
  }
  return nullptr;
}

LHandle LSequence::AddClipToTrack(const LProject* project, LClip& source, LHandle trackHandle, int64_t position) {
  LTrack* track = FindTrack(trackHandle);
  if (!track || !CanHoldClipOf(project, source)) return 0;
  auto* clip = CheckedNew<LTrackClip>(source, position, true);
  if (clip) track->InsertClipSorted(clip);
  UpdateLength(true);
  return clip ? clip->GetHandle() : 0;
}

bool LSequence::InsertTrackClip(const LProject* project, LTrackClip* clip, LHandle trackHandle) {
  LTrack* track = FindTrack(trackHandle);
  if (!track || (clip && !CanHoldClipOf(project, *clip))) return false;
  track->InsertClipSorted(clip);
  UpdateLength(true);
  return true;
}

int64_t LSequence::UpdateLength(bool adjust) {
  // The end of every clip as the timeline shows it (a still clip plays its
  // length, not out - in).
  int64_t end = 0;
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetTimelineEnd() > end) end = c->GetTimelineEnd();
  if (adjust && (out == 0 || out == length)) SetOut(end);
  SetLength(end);
  if (adjust) {
    if (out > end) SetOut(end);
    if (in > length) SetIn(length);
  }
  return end;
}
