// The subtitle tracks of a sequence: finding, adding and removing cues,
// anchoring cues to the track clips they belong to, and the streams export
// writes. Tracks are read through const pointers so that anchoring never
// makes a shared track copy its clips.
#include <algorithm>
#include <string>

#include "base/containers/CheckedAlloc.h"
#include "project/ArrayAppend.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleStream.h"

namespace {

// Manages the cues of the main subtitle track and of a linked list of further channels, with
// tracks looked up by handle. A cue stores its start as an offset: relative to a track clip when
// linkedClip names one, otherwise a sequence time. GetSubtitleClipStart turns that pair into a
// sequence time and Anchor writes it back, so a caller must read the start before it anchors
// again. The loops that anchor, unanchor and scale cues walk the main track only. For export, each
// track becomes one stream with its cues sorted by start.
constexpr uint64_t kStreamNameChars = 259;

LSubtitleClip* NextCue(const LSubtitleClip* clip) { return static_cast<LSubtitleClip*>(clip->next); }

// Sets the link and the offset together, as neither means anything without the other. A start of
// 500 is stored as 50 under an anchor at 450, and as 500 with no anchor.
void Anchor(LSubtitleClip& cue, const LTrackClip* anchor, int64_t start) {
  cue.MarkModified();
  cue.linkedClip = anchor ? anchor->GetHandle() : 0;
  cue.offset = anchor ? start - anchor->GetPosition() : start;
}

// The first clip of the tracks of the kind playing at time.
const LTrackClip* FindClipPlayingAt(const LTrack* tracks, int32_t kind, int64_t time) {
  for (const LTrack* t = tracks; t; t = t->next) {
    if (t->GetKind() != kind) continue;
    // The end is excluded, so of two adjoining clips only the later one plays at the cut.
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip())
      if (c->GetPosition() <= time && time < c->GetTimelineEnd()) return c;
  }
  return nullptr;
}

}  // namespace

const LSubtitleTrack* LSequence::FindSubtitleTrack(LHandle trackHandle) const {
  if (trackHandle == 0) return nullptr;
  if (mainSubtitleTrack.handle == trackHandle) return &mainSubtitleTrack;
  for (const LSubtitleTrack* t = subtitleChannels; t; t = t->next)
    if (t->handle == trackHandle) return t;
  return nullptr;
}

LSubtitleTrack* LSequence::FindSubtitleTrack(LHandle trackHandle) {
  return const_cast<LSubtitleTrack*>(static_cast<const LSequence*>(this)->FindSubtitleTrack(trackHandle));
}

// Takes over the whole list and clears the caller's pointer, so that the tracks have one owner.
void LSequence::AppendSubtitleChannels(LSubtitleTrack*& list) {
  // Walks the links rather than the tracks, so an empty channel list needs no case of its own.
  LSubtitleTrack** link = &subtitleChannels;
  while (*link) link = &(*link)->next;
  *link = list;
  list = nullptr;
}

void LSequence::AddMainSubtitleClip(LSubtitleClip* clip) { mainSubtitleTrack.PushClip(clip); }

// When this returns false the track has not taken the clip, which stays with the caller.
bool LSequence::AddSubtitleClipToTrack(LHandle trackHandle, LSubtitleClip* clip) {
  LSubtitleTrack* track = FindSubtitleTrack(trackHandle);
  if (!track || !clip) return false;
  track->PushClip(clip);
  return true;
}

LSubtitleClip* LSequence::FindSubtitleClip(LHandle trackHandle, LHandle clipHandle) const {
  const LSubtitleTrack* track = FindSubtitleTrack(trackHandle);
  return track ? track->FindClip(clipHandle) : nullptr;
}

bool LSequence::ListSubtitleClips(LHandle trackHandle, LClipRefList& clips) const {
  clips.Clear();
  const LSubtitleTrack* track = FindSubtitleTrack(trackHandle);
  if (!track) return false;
  for (LSubtitleClip* c = track->clips; c; c = NextCue(c)) clips.Append(c);
  return true;
}

// Gives the clips in track order, not in the order of the handles. Each handle found is taken out
// of the array, so what is left in it afterwards had no match, and the walk ends early once it is
// empty.
bool LSequence::ListSubtitleClipsByHandles(LHandle trackHandle, LHandleArray& handles, LClipRefList& clips) const {
  clips.Clear();
  const LSubtitleTrack* track = FindSubtitleTrack(trackHandle);
  if (!track) return false;
  for (LSubtitleClip* c = track->clips; c && handles.used > 0; c = NextCue(c)) {
    const int64_t index = FindInHandleArray(handles, c->GetHandle());
    if (index < 0) continue;
    clips.Append(c);
    RemoveFromHandleArrayAt(handles, static_cast<uint64_t>(index));
  }
  return true;
}

void LSequence::SetSubtitleClipText(LHandle trackHandle, LHandle clipHandle, const char16_t* text) {
  if (LSubtitleClip* c = FindSubtitleClip(trackHandle, clipHandle)) c->SetText(text);
}

void LSequence::DeleteSubtitleClip(LHandle trackHandle, LHandle clipHandle) {
  // The cue leaves the list before it is deleted, so the track never points at freed memory.
  if (LSubtitleTrack* track = FindSubtitleTrack(trackHandle)) delete track->UnlinkClip(clipHandle);
}

void LSequence::ClearSubtitleTrack(LHandle trackHandle) {
  if (LSubtitleTrack* track = FindSubtitleTrack(trackHandle)) track->ClearClips();
}

// Channels left without cues are deleted; the main track is a member of the sequence and stays
// even when empty.
void LSequence::RemoveEmptySubtitles() {
  mainSubtitleTrack.RemoveEmptySubtitles();
  LSubtitleTrack* previous = nullptr;
  LSubtitleTrack* t = subtitleChannels;
  while (t) {
    // Read now, as t may be deleted below.
    LSubtitleTrack* following = t->next;
    t->RemoveEmptySubtitles();
    if (t->HasClips()) {
      // Moves on only past a track that is kept, so the link to repair is the one of the last
      // survivor, or the head of the list.
      previous = t;
    } else {
      (previous ? previous->next : subtitleChannels) = following;
      delete t;
    }
    t = following;
  }
}

// Swaps the starts and leaves the lengths alone. Both cues end up without an anchor, as the old
// one may not suit the new time.
bool LSequence::SwapSubtitleClipTimes(LHandle trackHandle, LHandle clipA, LHandle clipB) {
  LSubtitleClip* a = FindSubtitleClip(trackHandle, clipA);
  LSubtitleClip* b = FindSubtitleClip(trackHandle, clipB);
  if (!a || !b) return false;
  // Both starts are read before either cue changes; otherwise the second cue could be given its
  // own start back.
  const int64_t startA = GetSubtitleClipStart(*a), startB = GetSubtitleClipStart(*b);
  Anchor(*a, nullptr, startB);
  Anchor(*b, nullptr, startA);
  return true;
}

int64_t LSequence::GetSubtitleClipStart(const LSubtitleClip& clip) const {
  if (clip.linkedClip == 0) return clip.offset;
  const LTrackClip* anchor = FindTrackClip(clip.linkedClip);
  // When the anchor is no longer in any track, the offset is taken as a sequence time.
  return anchor ? clip.offset + anchor->GetPosition() : clip.offset;
}

int64_t LSequence::GetSubtitleClipStartIn(LHandle trackHandle, LHandle clipHandle) const {
  const LSubtitleClip* c = FindSubtitleClip(trackHandle, clipHandle);
  return c ? GetSubtitleClipStart(*c) : 0;
}

// Links the cue to the clip it most likely belongs to without moving it: first a sound clip
// playing at its start, then a video clip, then the nearest one starting earlier. With none of
// these it is left unanchored.
void LSequence::ReanchorSubtitleClip(LSubtitleClip& clip) {
  const LTrack* all = static_cast<const LSequence*>(this)->GetTracks();
  const int64_t start = GetSubtitleClipStart(clip);
  const LTrackClip* anchor = FindClipPlayingAt(all, kTrackAudio, start);
  if (!anchor) anchor = FindClipPlayingAt(all, kTrackVideo, start);
  if (!anchor) {
    // The latest clip starting before the cue; on a tie a sound clip wins,
    // as sound is what a subtitle usually follows.
    bool bestOnAudio = false;
    for (const LTrack* t = all; t; t = t->next)
      for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
        if (c->GetPosition() >= start) continue;
        const bool onAudio = t->GetKind() == kTrackAudio;
        // For a cue at 500, a sound clip at 300 loses to a video clip at 400, but with both at 400
        // the sound clip is taken, whichever track comes first.
        if (!anchor || c->GetPosition() > anchor->GetPosition() ||
            (c->GetPosition() == anchor->GetPosition() && onAudio && !bestOnAudio)) {
          anchor = c;
          bestOnAudio = onAudio;
        }
      }
  }
  Anchor(clip, anchor, start);
}

void LSequence::ReanchorAllSubtitleClips() {
  for (LSubtitleClip* c = mainSubtitleTrack.clips; c; c = NextCue(c)) ReanchorSubtitleClip(*c);
}

void LSequence::UnanchorAllSubtitleClips() {
  // The start is worked out as an argument, so before Anchor clears the link it depends on.
  for (LSubtitleClip* c = mainSubtitleTrack.clips; c; c = NextCue(c)) Anchor(*c, nullptr, GetSubtitleClipStart(*c));
}

// Must run while the clip is still in its track. Once it is gone its position counts as 0, and the
// cues keep their bare offset as their start.
void LSequence::UnanchorSubtitleClipsOf(LHandle clipHandle) {
  // A linkedClip of 0 means no anchor, so a zero handle would match the free cues.
  if (clipHandle == 0) return;
  const LTrackClip* anchor = static_cast<const LSequence*>(this)->FindTrackClip(clipHandle);
  const int64_t position = anchor ? anchor->GetPosition() : 0;
  for (LSubtitleClip* c = mainSubtitleTrack.clips; c; c = NextCue(c))
    if (c->linkedClip == clipHandle) Anchor(*c, nullptr, c->offset + position);
}

// Follows a change of clip speed by x, which must not be 0. At x = 2 the factor is 0.5: a cue of
// length 100 at offset 40 becomes 50 long at offset 20, with fractions cut off.
void LSequence::ScaleAnchoredSubtitleClips(const LTrackClip& clip, double x) {
  const LHandle own = clip.GetHandle(), partner = clip.GetLinkedClip();
  const double factor = 1.0 / x;
  for (LSubtitleClip* c = mainSubtitleTrack.clips; c; c = NextCue(c)) {
    // The zero test comes first because partner is 0 for a clip without a link, and would then
    // match each free cue.
    if (c->linkedClip == 0 || (c->linkedClip != own && c->linkedClip != partner)) continue;
    const auto newLength = static_cast<int64_t>(static_cast<double>(c->GetOut() - c->GetIn()) * factor);
    if (c->length != newLength) {
      c->length = newLength;
      c->MarkModified();
    }
    if (c->thumbnailPosition < newLength) c->thumbnailPosition = -1;
    c->SetOut(newLength);
    c->offset = static_cast<int64_t>(static_cast<double>(c->offset) * factor);
  }
}

// Adds one stream for the main track, then one for each channel in list order. The streams belong
// to whoever holds the array.
void LSequence::BuildSubtitleStreams(LArray<LSubtitleStream*>& streams, int32_t mode, int32_t a, int32_t b) const {
  auto build = [&](const LSubtitleTrack& track, bool isMain) {
    auto* stream = CheckedNew<LSubtitleStream>();
    if (!stream) return;
    WriteSsaHeader(track, mode, 1080, a, b, &stream->header);
    const char16_t* name = track.name.IsEmpty() && isMain ? u"Main Channel" : track.name.c_str();
    stream->name.AssignMid(name, std::char_traits<char16_t>::length(name), 0, kStreamNameChars);
    for (const LSubtitleClip* c = track.clips; c; c = NextCue(c)) {
      LSubtitleCue cue;
      // The offset is copied as stored, which is a sequence time only for a cue without an anchor.
      cue.start = c->offset;
      cue.duration = c->GetOut() - c->GetIn();
      cue.text = c->ssaLine;
      cue.margins[0] = cue.margins[1] = c->hmargin;
      cue.margins[2] = cue.margins[3] = c->vmargin;
      AppendToArray(stream->cues, cue);
    }
    // By start; a cue goes after those starting at the same time.
    std::stable_sort(stream->cues.items, stream->cues.items + stream->cues.used,
                     [](const LSubtitleCue& x, const LSubtitleCue& y) { return x.start < y.start; });
    // A stream that did not get into the array has no other owner.
    if (!AppendToArray(streams, stream)) delete stream;
  };
  build(mainSubtitleTrack, true);
  for (const LSubtitleTrack* t = subtitleChannels; t; t = t->next) build(*t, false);
}
