// Sequence construction, copies and duplicates, and the clip questions a
// sequence answers from its tracks.
#include "project/sequence/Sequence.h"

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "project/ListCopy.h"
#include "project/sequence/HandleMap.h"
#include "project/sequence/NestingPath.h"

LSequence::LSequence() : LClip(kClipSequence) {
  AddTrack(kTrackAudio);
  AddTrack(kTrackVideo);
}

// Members are named one by one, so a field added to the class keeps its default value in every
// copy until it is listed here.
LSequence::LSequence(const LSequence& other)
    : LClip(other),
      multicamEnabled(other.multicamEnabled),
      mainSubtitleTrack(other.mainSubtitleTrack),
      subtitlesEnabled(other.subtitlesEnabled),
      temporary(other.temporary),
      currentTrack(other.currentTrack),
      viewRanges{other.viewRanges[0], other.viewRanges[1]},
      contentChanged(other.contentChanged),
      hdCacheId(other.hdCacheId),
      aspectNum(other.aspectNum),
      aspectDen(other.aspectDen) {
  // The list heads start out null and are filled with copies of the elements, because each
  // sequence's destructor frees its own lists.
  AppendListCopies(tracks, other.tracks);
  AppendListCopies(clipGroups, other.clipGroups);
  AppendListCopies(subtitleChannels, other.subtitleChannels);
  CopyHandleList(selection, other.selection);
  AppendListCopies(multicamPoints, other.multicamPoints);
}

LSequence::~LSequence() {
  FreeHandleList(selection);
  FreeList(clipGroups);
  FreeSubtitleTrackList(subtitleChannels);
  FreeList(multicamPoints);
  FreeTrackList(tracks);
}

LClip* LSequence::Clone() const { return CheckedNew<LSequence>(*this); }

// Clones with the old handles first, then renames in passes: tracks and clips get fresh handles
// while two old-to-new maps fill, and what refers to them is translated through those maps.
LClip* LSequence::Duplicate() const {
  auto* copy = static_cast<LSequence*>(Clone());
  if (!copy) return nullptr;
  copy->handle = NewHandle();
  // The cloned selection still names the original's track clips.
  FreeHandleList(copy->selection);
  LHandleMap trackHandles, clipHandles;
  for (LTrack* t = copy->tracks; t; t = t->next) {
    LHandle fresh = NewHandle();
    // The old handle is the map's key, so it is recorded before the next line overwrites it.
    trackHandles.Add(t->handle, fresh);
    t->handle = fresh;
    t->RenewClipHandles(clipHandles);
  }
  trackHandles.Seal();
  clipHandles.Seal();
  // This needs its own loop after the renaming: a linked partner may sit on a later track, whose
  // clips had no fresh handles yet.
  for (LTrack* t = copy->tracks; t; t = t->next) t->RenewLinks(clipHandles);
  for (LTrack* t = copy->tracks; t; t = t->next) t->RenewTransitionHandles(clipHandles, *copy);
  // The current track and the hidden tracks of the multicam points follow
  // the tracks to their new handles, or they would name the original's.
  copy->currentTrack = trackHandles.Find(currentTrack);
  // The groups name the copy's own clips; kept as they were, they would
  // group clips of the original sequence.
  for (LClipGroup* g = copy->clipGroups; g; g = g->next)
    for (uint64_t i = 0; i < g->members.used; ++i)
      if (LHandle fresh = clipHandles.Find(g->members.items[i])) g->members.items[i] = fresh;
  // A hidden track handle that the map does not find stays as it was.
  for (LMulticamPoint* p = copy->multicamPoints; p; p = p->next)
    for (LHandleItem* h = p->hiddenTracks; h; h = h->next)
      if (LHandle fresh = trackHandles.Find(h->handle)) h->handle = fresh;
  return copy;
}

void LSequence::MarkModified() {
  modified = true;
  contentChanged = true;
}

void LSequence::SetViewRange(int64_t start, int64_t end, bool which) {
  // An empty or reversed range leaves the stored one in place.
  if (end - start <= 0) return;
  viewRanges[which ? 0 : 1] = LViewRange{start, end};
}

int64_t LSequence::GetThumbnailTime() const {
  if (thumbnailPosition != -1 && thumbnailPosition < GetDuration()) return thumbnailPosition;
  int64_t contentEnd = 0;
  for (const LTrack* t = tracks; t; t = t->next) {
    // Sound running on past the picture does not push the thumbnail later.
    if (t->kind == kTrackAudio) continue;
    if (int64_t end = t->GetLastClipEnd(); end > contentEnd) contentEnd = end;
  }
  int64_t step = contentEnd / 20 / 1000 * 1000;  // a twentieth of the content in whole seconds
  // The midpoint is rounded down to a multiple of the step. With contentEnd 125000 the step is
  // 6000, and 62500 / 6000 * 6000 gives 60000. Content shorter than 20000 has step 0 and yields 0,
  // which also avoids dividing by zero.
  return step == 0 ? 0 : contentEnd / 2 / step * step;
}

// Without a video track neither output is written, so check the result before reading them.
int32_t LSequence::GetFrameRate(double* rate, double* scale) const {
  for (const LTrack* t = tracks; t; t = t->next) {
    if (t->kind != kTrackVideo) continue;
    *rate = 30.0;
    *scale = 30.0;
    return 1;
  }
  return 0;
}

void LSequence::CountTracksForVideoCache(bool* holdsClip, int32_t* videoTracks) const {
  *holdsClip = false;
  *videoTracks = 0;
  for (const LTrack* t = tracks; t; t = t->next) {
    // Clips on audio tracks count here too, while the track count below includes empty video
    // tracks.
    if (t->HasClips()) *holdsClip = true;
    if (t->kind == kTrackVideo) ++*videoTracks;
  }
}

// Nesting

bool LSequence::RefersToClip(const LProject* project, LHandle a, LHandle b) const {
  return RefersToClipWithin(project, a, b, nullptr);
}

bool LSequence::RefersToClipWithin(const LProject* project, LHandle a, LHandle b, const LNestingPath* path) const {
  // A sequence already on the path is still being searched by an outer call, so false loses no
  // match and ends the recursion if sequences nest in a loop.
  if (path && path->Contains(handle)) return false;
  // The path is a chain of nodes on the call stack, each pointing to its caller's, so it must not
  // be kept after the call returns.
  const LNestingPath here{handle, path};
  for (const LTrack* t = tracks; t; t = t->next)
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->RefersToClipWithin(project, a, b, &here)) return true;
  return false;
}

bool LSequence::CanHoldClipOf(const LProject* project, const LClip& source) const {
  // The question goes to the source, not to this sequence: if A already lies on B's tracks,
  // placing B on A would close a loop.
  return source.GetHandle() != handle && !source.RefersToClip(project, handle, 0);
}
