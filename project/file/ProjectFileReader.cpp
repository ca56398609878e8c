// The sections of the project text after the clips: header, folders,
// tracks, track clips, subtitles, transitions, effect chains, overlap
// repair, groups, bookmarks, export settings, tags, wizard flag, cache id.
#include "project/file/ProjectFileReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "project/ArrayAppend.h"
#include "project/ExportConfig.h"
#include "project/Project.h"
#include "project/RecordValues.h"
#include "project/bins/Folder.h"
#include "project/clips/Clip.h"
#include "project/clips/EffectChain.h"
#include "project/file/ProjectLoad.h"
#include "project/file/ProjectLoadServices.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

constexpr int32_t kTimeRemapEffect = 125;
// Speeds are held to this range (either sign); others are not playable.
constexpr double kMinSpeed = 1.0 / 100.0, kMaxSpeed = 100.0;

// The "h" of a record, 0 when absent or invalid.
LHandle RecordHandle(const LParamMap& map, const char* key) {
  int64_t value = 0;
  RecordUnsigned(map, key, &value);
  return value;
}

// Clamps a time read from the file into 0..kMaxLoadedTime, so -5 becomes 0 and anything above the
// limit becomes the limit. Later arithmetic on lengths and positions starts from bounded values.
int64_t BoundTime(int64_t t) { return std::clamp<int64_t>(t, 0, kMaxLoadedTime); }

// ApplyChain skips the preset comparison for these effect types, so their preset name stays as the
// file gave it. Both ends of a range count: 113 matches, 114 does not.
bool IsPresetless(int32_t type) { return type == 48 || (type >= 110 && type <= 113) || (type >= 500 && type <= 999); }

// The pointer must have been an LClip* before it became void*, because it is cast straight back to
// that type. Null and clips of another kind both give null, which lets callers pass the result of
// a lookup unchecked.
LSequence* AsSequence(void* clip) {
  auto* c = static_cast<LClip*>(clip);
  return c && c->GetType() == kClipSequence ? static_cast<LSequence*>(c) : nullptr;
}

// Whether sequence `from` shows `to`, directly or nested, walking only the
// sequences placed in sequences (each visited once).
bool Reaches(const LArray<LHandle>& edgesFrom, const LArray<LHandle>& edgesTo, LHandle from, LHandle to) {
  // An explicit stack replaces recursion, so deep nesting costs no call depth. The two edge arrays
  // run in parallel: edgesFrom[i] contains edgesTo[i]. With edges A to B and B to C, asking from A
  // for C pops A, pushes B, pops B, pushes C and then returns true.
  LArray<LHandle> stack, seen;
  AppendToArray(stack, from);
  while (stack.used) {
    const LHandle at = stack[--stack.used];
    if (at == to) return true;
    bool visited = false;
    for (uint64_t i = 0; i < seen.used && !visited; ++i) visited = seen[i] == at;
    if (visited) continue;
    AppendToArray(seen, at);
    for (uint64_t i = 0; i < edgesFrom.used; ++i)
      if (edgesFrom[i] == at) AppendToArray(stack, edgesTo[i]);
  }
  return false;
}

// Version 7 stored the four values of transition 34 mirrored: each v
// becomes 1 - (v - 0.25), written back as "%lf %lf %lf %lf" (missing values
// count as 0). Read and written without the locale.
void FlipOldWipeValues(LTransition& transition) {
  // Example: "0.75 0.25" becomes "0.500000 1.000000 1.250000 1.250000", since the two missing
  // values stay 0 and 1 - (0 - 0.25) is 1.25. Parsing stops at the first value that does not read,
  // and the ones after it also count as 0.
  double v[4] = {0, 0, 0, 0};
  LUtf8Buf utf8(transition.GetData());
  const char* at = utf8.text;
  const char* end = at + std::strlen(at);
  for (int k = 0; k < 4; ++k) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    // std::from_chars does not accept a leading plus sign, so it is stepped over here.
    if (at < end && *at == '+') ++at;
    double value = 0;
    const std::from_chars_result r = std::from_chars(at, end, value);
    if (r.ec != std::errc()) break;
    // std::from_chars also accepts "inf" and "nan". Those count as 0, so they do not end up in the
    // rewritten text.
    v[k] = std::isfinite(value) ? value : 0.0;
    at = r.ptr;
  }
  char text[260];
  uint64_t used = 0;
  for (int k = 0; k < 4; ++k) {
    if (k) text[used++] = ' ';
    const std::to_chars_result r =
        std::to_chars(text + used, text + 259, 1.0 - (v[k] - 0.25), std::chars_format::fixed, 6);
    if (r.ec != std::errc()) break;
    used = static_cast<uint64_t>(r.ptr - text);
  }
  text[used] = 0;
  LStringW wide;
  wide.SetUtf8(text);
  transition.SetData(wide.c_str());
}

// Reads the section's count lines and hands them to read last to first.
// Groups and bookmarks are written in list order and adding one puts it
// first: so each list keeps its order across any number of saves and loads.
template <typename Read>
int32_t ReadLinesLastFirst(LProjectLoad& load, uint32_t count, Read read) {
  // The first pass stores just the start position of each line, so the text is not copied. A count
  // larger than the remaining text stops at its end. Cancelling is noticed in this pass, before
  // any line has been handed to read.
  LArray<uint64_t> starts;
  for (uint32_t i = 0; i < count && !load.reader.AtEnd(); ++i) {
    if (load.Cancelled()) return 1;
    AppendToArray(starts, load.reader.Position());
    load.reader.ReadLine();
  }
  const uint64_t end = load.reader.Position();
  for (uint64_t i = starts.used; i-- > 0;) {
    load.reader.Rewind(starts[i]);
    read(load.reader.ReadLine().c_str());
  }
  // The backward pass leaves the reader just after the section's first line. It goes back to the
  // end of the section so that the next count line is found.
  load.reader.Rewind(end);
  return 0;
}

}  // namespace

// Clamps the times that ReadParams may have taken from the file unchecked. The position is a field
// of track clips, hence the type test before the cast.
void BoundLoadedTimes(LClip& clip) {
  clip.in = BoundTime(clip.in);
  clip.out = BoundTime(clip.out);
  clip.length = BoundTime(clip.length);
  clip.timelinePosition = BoundTime(clip.timelinePosition);
  if (clip.GetType() == kClipTrackClip) {
    auto& placed = static_cast<LTrackClip&>(clip);
    placed.position = BoundTime(placed.position);
  }
}

// The buffer must hold kMaxPath characters. "C:/media/a.wav" gives "a.wav", while a null path, a
// bare drive such as "C:" and a path ending in a separator give an empty name. Longer names are
// cut to leave room for the terminator.
void GetPathNamePart(const char16_t* path, char16_t* out) {
  out[0] = 0;
  if (!path) return;
  if (path[0] && path[1] == u':' && path[2] == 0) return;
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'/' || *p == u'\\') name = p + 1;
  int64_t n = 0;
  while (name[n] && n < kMaxPath - 1) {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
}

void FillImportRequest(LMediaImportRequest& request, LProject& project, const LProjectLoadContext& context,
                       const char16_t* path, LHandle clip, LHandle linked, LHandle folder) {
  request.project = &project;
  request.applicationContext = context.applicationContext;
  request.ownerWindow = context.ownerWindow;
  CopyMaxPathW(request.filePath, path);
  request.clipHandle = clip;
  request.linkedClipHandle = linked;
  request.folderHandle = folder;
}

// The stored text is used as it stands when it is not relative, is empty, or cannot be made
// absolute against the folder. The output is therefore filled on each of these routes, and a
// failure is not reported to the caller.
void ResolveStoredPath(const char16_t* folder, bool relative, const char16_t* stored, char16_t* out) {
  if (!relative || !stored[0] || !MakeAbsolutePath(out, folder, stored)) CopyMaxPathW(out, stored);
}

LProjectLoad::LProjectLoad(LProject& p, LProgressSink& sink, LProjectLoadContext& c, LArray<uint16_t>& stale)
    : project(p),
      progress(sink),
      context(c),
      staleIds(stale),
      services(GetProjectLoadServices()),
      state(*p.GetCurrentState()),
      reader(c.text, c.length) {}

bool LProjectLoad::Cancelled() const { return progress.IsCancelled(); }

// Accepts handles from 1 to kMaxLoadedHandle and remembers the highest one, which Run later passes
// to RaiseHandleCounter. Callers treat false as a reason to refuse the record or to keep the old
// handle. A handle noted here still counts when its record is refused afterwards.
bool LProjectLoad::NoteHandle(LHandle handle) {
  if (handle <= 0 || handle > kMaxLoadedHandle) return false;
  highestHandle = std::max(highestHandle, handle);
  return true;
}

// The tail member is the last clip already indexed, so a repeated call walks just the clips linked
// after it. This relies on new clips being appended at the end of the list: one inserted earlier
// would not be indexed.
void LProjectLoad::IndexNewClips() {
  for (LClip* c = tail ? tail->next : state.clips; c; c = c->next) {
    media.Add(c->GetHandle(), c);
    NoteHandle(c->GetHandle());
    tail = c;
  }
}

LClip* LProjectLoad::FindMedia(LHandle handle) const { return static_cast<LClip*>(media.Find(handle)); }

LClip* LProjectLoad::FindAnyClip(LHandle handle) const {
  if (LClip* c = FindMedia(handle)) return c;
  return static_cast<LClip*>(trackClips.Find(handle));
}

// The first call moves tail to the real end of the list, in case clips were appended elsewhere
// since the last call. Without it, linking at an outdated tail would cut those clips off. The
// second call indexes the clip just added.
void LProjectLoad::AddClip(LClip* clip) {
  IndexNewClips();
  clip->next = nullptr;
  if (tail)
    tail->next = clip;
  else
    state.clips = clip;
  IndexNewClips();
}

void LProjectLoad::RemoveMedia(LHandle handle) {
  LClip* clip = FindMedia(handle);
  if (!clip) return;
  // IndexNewClips reads tail->next, so tail has to leave this clip before it is deleted. It moves
  // to the predecessor, or to null when the clip was first, in which case indexing starts again
  // from the head of the list.
  if (clip == tail) {
    tail = nullptr;
    for (LClip* c = state.clips; c && c != clip; c = c->next) tail = c;
  }
  media.Remove(handle);
  project.DeleteMediaClip(handle);
  // A clip of the same handle further on (a duplicate the index refused)
  // now answers the handle.
  for (LClip* c = state.clips; c; c = c->next)
    if (c->GetHandle() == handle) {
      media.Add(handle, c);
      break;
    }
}

// ReadParams can change the clip's handle, which would leave the media index pointing from the old
// one. The new handle is kept when it is in range and, for an indexed clip, not yet taken; the
// index entry then moves with it. Otherwise the clip gets its former handle back.
void LProjectLoad::ReadInto(LClip& clip, const LParamMap& record) {
  const LHandle before = clip.GetHandle();
  const bool indexed = FindMedia(before) == &clip;
  clip.ReadParams(record);
  BoundLoadedTimes(clip);
  const LHandle after = clip.GetHandle();
  if (after == before) return;
  if (!NoteHandle(after) || (indexed && media.Find(after))) {
    clip.handle = before;
    return;
  }
  if (indexed) {
    media.Remove(before);
    media.Add(after, &clip);
  }
}

int32_t LProjectLoad::ReadHeaderAndFolders() {
  reader.ReadLine();  // the version line
  uint64_t index = 0;
  const char* hindex = reader.ReadLine().c_str();
  // A line without the "hindex=" prefix leaves index at 0, and the stored handle index is then not
  // touched.
  if (std::strncmp(hindex, "hindex=", 7) == 0) ParseSaturatedDecimal(hindex + 7, kMaxLoadedHandle, &index, nullptr);
  if (index != 0) StoreLoadedHandleIndex(static_cast<LHandle>(index));
  // A file whose index lies below its own handles must not make the handles
  // this load draws (a clip's sound or video half, transitions) meet them.
  RaiseHandleCounter(HighestRecordHandle(context.text, context.length, kMaxLoadedHandle));
  if (Cancelled()) return 1;

  const uint32_t folders = ParseCountLine(reader.ReadLinePastSecurityBookmarks().c_str(), "folders=");
  for (uint32_t i = 0; i < folders && !reader.AtEnd(); ++i) {
    const char* text = reader.ReadLine().c_str();
    map.Clear();
    map.Parse(text);
    const LHandle handle = RecordHandle(map, "h");
    // A record without a handle passes this test and is still added. A non-zero handle must be in
    // range and not yet belong to a folder.
    if (handle != 0 && (!NoteHandle(handle) || project.FindFolder(handle))) continue;  // a duplicate is refused
    LFolder* folder = state.AddFolder(false);
    if (!folder) continue;
    folder->ReadRecord(text);
    // For a folder with a kind, the type is derived from that kind and replaces whatever the
    // record gave.
    if (folder->kind != 0) folder->folderType = GetFolderTypeOfClipType(folder->kind);
    const char* selected = map.Get("selected", "");
    // Applies to folders without a parent. A missing "selected" value counts as selected, and when
    // several folders qualify the last one in the file becomes current.
    if (folder->parent == 0 && (!*selected || *selected == '1')) state.currentFolder = folder->handle;
  }
  return Cancelled() ? 1 : 0;
}

int32_t LProjectLoad::ReadTracks() {
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "tracks=");
  if (count < 2) {
    progress.ShowError(u"Could not read the project file: it has fewer than two tracks.");
    return 2;
  }
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    const char* text = reader.ReadLine().c_str();
    map.Clear();
    map.Parse(text);
    const LHandle handle = RecordHandle(map, "h");
    if (handle != 0 && (!NoteHandle(handle) || tracks.Find(handle))) continue;
    // An unknown handle, or one that belongs to another kind of clip, sends the track to the
    // default sequence. ReadTrackClips later skips clips on such tracks.
    LSequence* sequence = AsSequence(FindMedia(FindNumberAfter(text, "hsequence=")));
    if (!sequence) sequence = &project.defaultSequence;
    const LHandle added = sequence->AddTrackFromRecord(text);
    if (added == 0) continue;
    // A track is entered in both indexes or in neither: the track clips
    // ask both.
    LTrack* track = sequence->FindTrack(added);
    if (!track || !tracks.Add(added, track)) continue;
    if (!trackSequences.Add(added, sequence)) tracks.Remove(added);
  }
  return 0;
}

int32_t LProjectLoad::ReadTrackClips() {
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "trackclips=");
  // Track clips are collected per track and linked in position order once
  // the section is read: the same order as inserting each line, without a
  // walk along the track per line.
  struct LPending {
    LTrack* track;
    LSequence* sequence;
    LArray<LTrackClip*> clips;
  };
  LArray<LPending*> pending;
  LHandleIndex pendingOfTrack;
  // Sequences placed in sequences, to refuse a nesting cycle.
  LArray<LHandle> nestFrom, nestTo;
  // Cancelling sets the result and leaves the loop instead of returning. The clips collected so
  // far are held just by the pending lists and still have to be linked into their tracks.
  int32_t result = 0;
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) {
      result = 1;
      break;
    }
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    const LHandle trackHandle = RecordHandle(map, "htrack");
    auto* track = static_cast<LTrack*>(tracks.Find(trackHandle));
    auto* sequence = static_cast<LSequence*>(trackSequences.Find(trackHandle));
    if (!track || !sequence || sequence == &project.defaultSequence) continue;
    LClip* original = FindMedia(RecordHandle(map, "horiginalclip"));
    if (!original) continue;
    const LHandle handle = RecordHandle(map, "h");
    // Unlike folders and tracks, a track clip without a handle is refused: links, transitions,
    // effect chains and bookmarks find it by that handle. A repeated handle is refused too, so the
    // first line wins.
    if (handle == 0 || !NoteHandle(handle) || trackClips.Find(handle)) continue;
    if (original->GetType() == kClipSequence) {
      // The new edge would run from the containing sequence to the placed one, so it closes a
      // cycle if the placed one already reaches the container. Once B has been placed in A, a line
      // placing A in B is dropped. A sequence placed directly in itself is caught by the first
      // test.
      if (original == sequence || Reaches(nestFrom, nestTo, original->GetHandle(), sequence->GetHandle())) continue;
      AppendToArray(nestFrom, sequence->GetHandle());
      AppendToArray(nestTo, original->GetHandle());
    }
    auto* clip = CheckedNew<LTrackClip>(*original, RecordInt64(map, "offset", 0), true);
    if (!clip) continue;
    clip->ReadParams(map);
    BoundLoadedTimes(*clip);
    // Set after ReadParams, so that the clip carries the handle that was checked and is used as
    // index key below, whatever the record reading left there.
    clip->handle = handle;
    if (original->HasFreeLength()) clip->SetLength(clip->GetOut());
    // The start follows the in point but is held to the length plus 300000. With a length of 1000,
    // an in point of 5000 gives 5000 and one of 400000 gives 301000; an in point below 1 gives 0.
    clip->timelinePosition = clip->GetIn() < 1 ? 0 : std::min(clip->GetIn(), clip->GetLength() + 300000);

    auto* slot = static_cast<LPending*>(pendingOfTrack.Find(trackHandle));
    if (!slot) {
      slot = CheckedNew<LPending>();
      if (!slot || !AppendToArray(pending, slot)) {
        delete slot;
        delete clip;
        continue;
      }
      slot->track = track;
      slot->sequence = sequence;
      pendingOfTrack.Add(trackHandle, slot);
    }
    if (!AppendToArray(slot->clips, clip)) {
      delete clip;
      continue;
    }
    // These indexes are filled before the clips are linked. DropDanglingLinks, ReadTransitions and
    // AttachTransitions use them to learn which track and sequence a handle belongs to, without
    // walking the tracks.
    trackClips.Add(handle, clip);
    clipTracks.Add(handle, track);
    clipSequences.Add(handle, sequence);
    if ((original->GetType() == kClipSequence || original->GetType() == kClipJoinedVideo) &&
        track->GetKind() == kTrackAudio)
      services.AnalyseClipSound(project, *original, context.applicationContext);
  }

  // Link each track's clips in position order; equal positions keep file order.
  LArray<LSequence*> touched;
  for (uint64_t p = 0; p < pending.used; ++p) {
    LPending& slot = *pending[p];
    std::stable_sort(slot.clips.items, slot.clips.items + slot.clips.used,
                     [](const LTrackClip* a, const LTrackClip* b) { return a->position < b->position; });
    uint64_t from = 0;
    // On an empty track the first clip goes in through InsertClipSorted and the sorted rest is
    // chained behind it directly. If the track already has clips, or that first insertion fails,
    // from stays 0 and the loop below inserts them one at a time.
    if (!slot.track->HasClips() && slot.clips.used > 0 && slot.track->InsertClipSorted(slot.clips[0])) {
      LTrackClip* last = slot.clips[0];
      for (from = 1; from < slot.clips.used; ++from) {
        last->next = slot.clips[from];
        last = slot.clips[from];
      }
      last->next = nullptr;
    }
    for (; from < slot.clips.used; ++from)
      if (!slot.track->InsertClipSorted(slot.clips[from])) {
        trackClips.Remove(slot.clips[from]->GetHandle());
        delete slot.clips[from];
      }
    bool listed = false;
    for (uint64_t t = 0; t < touched.used && !listed; ++t) listed = touched[t] == slot.sequence;
    if (!listed) AppendToArray(touched, slot.sequence);
    delete pending[p];
  }
  // Lengths are updated once per sequence, after the clips of all its tracks are linked, instead
  // of once per clip.
  for (uint64_t t = 0; t < touched.used; ++t) touched[t]->UpdateLength(false);
  return result;
}

// A link survives when the linked clip lies in the same sequence. A handle that was not loaded
// finds null, which differs from the sequence, so that link is cleared as well. This has to follow
// ReadTrackClips, because a clip may link to one from a later line.
void LProjectLoad::DropDanglingLinks() {
  for (LClip* c = state.clips; c; c = c->next) {
    LSequence* sequence = AsSequence(c);
    if (!sequence) continue;
    for (LTrack* t = sequence->GetTracks(); t; t = t->next) {
      if (!t->AnyClip([&](const LTrackClip& clip) {
            return clip.GetLinkedClip() != 0 && clipSequences.Find(clip.GetLinkedClip()) != sequence;
          }))
        continue;
      for (LTrackClip* clip = t->GetClips(); clip; clip = clip->NextClip())
        if (clip->GetLinkedClip() != 0 && clipSequences.Find(clip->GetLinkedClip()) != sequence)
          clip->SetLinkedClip(0);
    }
  }
}

int32_t LProjectLoad::ReadSubtitles() {
  const uint32_t trackCount = ParseCountLine(reader.ReadLine().c_str(), "subtitletracks=");
  for (uint32_t i = 0; i < trackCount && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    LSequence* sequence = AsSequence(FindMedia(RecordHandle(map, "hsequence")));
    if (!sequence) sequence = &project.defaultSequence;
    services.ReadSubtitleTrack(*sequence, map);
    // The channel lines of a track follow its own line directly. All of them must be consumed
    // here, or the next track would be read from a channel line. A negative count is treated as
    // none.
    const int64_t channels = std::max<int64_t>(RecordInt64(map, "subtitlechannels", 0), 0);
    for (int64_t k = 0; k < channels && !reader.AtEnd(); ++k) {
      map.Clear();
      map.Parse(reader.ReadLine().c_str());
      services.ReadSubtitleChannel(*sequence, map);
    }
  }
  const uint32_t cueCount = ParseCountLine(reader.ReadLine().c_str(), "subtitleclips=");
  for (uint32_t i = 0; i < cueCount && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    if (RecordHandle(map, "hsubtitletrack") == 0) continue;
    services.ReadSubtitleCue(project, map);
  }
  return 0;
}

// Creates the transitions but leaves them unattached, because ReadEffectChains runs in between and
// can still change the clips' lengths. The two arrays are parallel: pendingTracks[i] is the track
// of pending[i]. Until AttachTransitions takes them over, the pending list owns the objects.
int32_t LProjectLoad::ReadTransitions(LArray<LTransition*>& pending, LArray<LTrack*>& pendingTracks) {
  progress.SetText(u"Loading transitions...", 0);
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "transitions=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    const char* text = reader.ReadLine().c_str();
    map.Clear();
    map.Parse(text);
    auto* track = static_cast<LTrack*>(tracks.Find(RecordHandle(map, "htrack")));
    if (!track) continue;
    int32_t type = RecordInt32(map, "type", 0);
    if (type == 0) continue;
    if (!((type >= 1 && type <= 56 && type != 36) || type == kTransitionAudioFade || type == kTransitionAudioCrossFade)) {
      // A type outside the known set is skipped and noted in the context, and the load goes on
      // without it.
      context.unsupportedTransitions = true;
      continue;
    }
    if (track->GetKind() == kTrackAudio && type < 57) type += kAudioTransitionBase;
    LTransition* transition = CreateTransition(type);
    if (!transition) continue;
    transition->ReadParams(map);
    // Attached only to a clip of the track it names (and, when it names a
    // second clip, one on that track too).
    const LHandle b = transition->GetClipB();
    if (!FindAnyClip(transition->GetClipA()) || clipTracks.Find(transition->GetClipA()) != track ||
        (b != 0 && clipTracks.Find(b) != track)) {
      delete transition;
      continue;
    }
    if (context.version < 8 && type == 34) FlipOldWipeValues(*transition);
    if (!AppendToArray(pending, transition)) {
      delete transition;
      continue;
    }
    if (!AppendToArray(pendingTracks, track)) {
      delete transition;
      // Takes the transition back out, so that both arrays keep the same length and index.
      --pending.used;
    }
  }
  return 0;
}

void LProjectLoad::AttachTransitions(LArray<LTransition*>& pending, LArray<LTrack*>& pendingTracks) {
  // Attaching one by one walks the track's transitions and clips for every
  // line. The same lists come out when each track's transitions are put in
  // order of their start (equal starts in line order) and linked at once;
  // a clip's own transition is the last line naming it, as one by one.
  LArray<uint64_t> order;
  LArray<int64_t> starts;
  order.SetCapacity(pending.used);
  starts.SetCapacity(pending.used);
  // Both capacities are checked before anything is appended, because the sort uses the values in
  // order as indexes into starts. A partly filled array would make those reads run past its end.
  if (order.capacity < pending.used || starts.capacity < pending.used) {
    // Memory ran out (the load reports it): nothing is attached.
    for (uint64_t i = 0; i < pending.used; ++i) delete pending[i];
    pending.used = 0;
    return;
  }
  for (uint64_t i = 0; i < pending.used; ++i) AppendToArray(order, i);
  for (uint64_t i = 0; i < pending.used; ++i) {
    auto* a = static_cast<LTrackClip*>(trackClips.Find(pending[i]->GetClipA()));
    // A transition starts durationA before the end of its first clip: with an end of 1000 and a
    // duration of 200 it starts at 800. ReadTransitions kept just those whose first clip is on a
    // known track, so the lookup finds a clip.
    AppendToArray(starts, a->GetTimelineEnd() - pending[i]->durationA);
  }
  std::stable_sort(order.items, order.items + order.used, [&](uint64_t x, uint64_t y) {
    // Comparing track pointers serves to bring the transitions of one track together. Which track
    // comes first makes no difference, since each run is linked into its own track.
    if (pendingTracks[x] != pendingTracks[y]) return pendingTracks[x] < pendingTracks[y];
    return starts[x] < starts[y];
  });
  for (uint64_t k = 0; k < order.used;) {
    LTrack* track = pendingTracks[order[k]];
    uint64_t end = k;
    while (end < order.used && pendingTracks[order[end]] == track) ++end;
    // Linking by hand needs a list this load started.
    const bool fresh = track->GetTransitions() == nullptr;
    LTransition* last = nullptr;
    for (uint64_t m = k; m < end; ++m) {
      LTransition*& t = pending[order[m]];
      auto* a = static_cast<LTrackClip*>(trackClips.Find(t->GetClipA()));
      // The first transition of a fresh track goes through SetTransitionAfter, which starts the
      // list. Later ones are chained behind it, which is correct because they are already sorted
      // by start. A track that had transitions before takes the slower call for each one.
      if (fresh && last) {
        // The second clip is worked out again instead of being taken from the file. It is the
        // following clip if that begins no later than this one ends: with an end of 1000, a next
        // position of 1000 is linked and 1001 is not.
        t->clipB = 0;
        if (const LTrackClip* b = a->NextClip(); b && b->position <= a->GetTimelineEnd()) t->clipB = b->GetHandle();
        t->next = last->next;
        last->next = t;
        last = t;
      } else {
        LTransition* attached = track->SetTransitionAfter(a->GetHandle(), t);
        if (!attached) {
          t = nullptr;  // destroyed
          continue;
        }
        if (fresh) last = attached;
      }
      transitions.Add(t->GetHandle(), t);
    }
    k = end;
  }
  // Runs in line order, not in sorted order, so that when two lines name the same clip the later
  // one overwrites the earlier. Entries set to null above are passed over.
  for (uint64_t i = 0; i < pending.used; ++i) {
    if (!pending[i]) continue;
    auto* a = static_cast<LTrackClip*>(trackClips.Find(pending[i]->GetClipA()));
    a->transition = pending[i]->GetHandle();
    a->MarkModified();
  }
}

int32_t LProjectLoad::ReadEffectChains() {
  progress.SetText(u"Loading effects...", 0);
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "effectchains=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    if (Cancelled()) return 1;
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    // A chain can belong to a media clip or to a track clip; FindAnyClip asks the media index
    // first. A chain whose clip is not found is skipped.
    LClip* clip = FindAnyClip(RecordHandle(map, "hclip"));
    if (!clip) continue;
    LEffectChain chain;
    bool dropped = false;
    chain.ParseRecord(map, &dropped);
    if (dropped) context.unsupportedEffects = true;
    ApplyChain(*clip, chain);
  }
  return 0;
}

void LProjectLoad::ApplyChain(LClip& clip, LEffectChain& chain) {
  // A speed that is not a number, zero or beyond any playable rate would
  // make lengths meaningless: it is held to the playable range.
  double& speed = chain.speed;
  // Examples: 0 and NaN become 1, 0.001 becomes 0.01, and -250 becomes -100. The sign is kept,
  // while the lengths below are divided by the absolute value.
  if (!std::isfinite(speed) || speed == 0.0) speed = 1.0;
  if (std::fabs(speed) < kMinSpeed) speed = std::copysign(kMinSpeed, speed);
  if (std::fabs(speed) > kMaxSpeed) speed = std::copysign(kMaxSpeed, speed);
  const double s = std::fabs(speed);
  auto divided = [s](int64_t t) { return BoundTime(static_cast<int64_t>(std::trunc(static_cast<double>(t) / s))); };
  // From version 11 on just the length is divided by the speed; older files need the in and out
  // points divided too. At speed 2 with in 200, out 800 and length 1000, version 11 keeps 200 and
  // 800 with length 500, and version 10 gives 100, 400 and 500.
  if (context.version >= 11) {
    const LClip* deciding = &clip;
    if (clip.GetType() == kClipTrackClip) {
      deciding = FindAnyClip(clip.GetOriginalClipHandle());
      if (!deciding) return;  // the chain is discarded
    }
    // A track clip is judged by its original. When the deciding clip has a free length, the length
    // is left as it was read.
    if (!deciding->HasFreeLength()) clip.SetLength(divided(clip.GetLength()));
  } else {
    clip.SetIn(divided(clip.GetIn()));
    clip.SetOut(divided(clip.GetOut()));
    clip.SetLength(divided(clip.GetLength()));
  }
  // Comes after the division by speed because the remap starts from the resulting length. The
  // first effect of this type decides and later ones are ignored.
  for (const LEffect* e = chain.effects; e; e = e->next) {
    if (e->typeId != kTimeRemapEffect) continue;
    const int64_t remapped = BoundTime(services.GetTimeRemapLength(*e, clip.GetLength()));
    if (remapped != clip.GetLength()) clip.SetLength(remapped);
    break;
  }
  LProject::FitClipRange(clip);

  for (LEffect* e = chain.effects; e; e = e->next) {
    if (!services.EnsureEffectTypeResources(progress, e->typeId)) continue;
    if (IsPresetless(e->typeId)) continue;
    const char16_t* preset = e->GetPresetName();
    if (!preset[0] || StrCompareW(preset, u"Custom") == 0 || !services.HasPresetStore()) continue;
    LStringW stored;
    // The preset name stays if the stored preset still equals the effect's current parameters,
    // compared as written-out text. If the preset is missing or differs, the effect is renamed
    // "Custom", so the name does not promise values it no longer has.
    bool same = services.LoadEffectPreset(e->typeId, preset, &stored);
    if (same) {
      LStringA params;
      e->WriteParams(&params);
      params.Terminate();
      LStringW current;
      current.SetUtf8(params.c_str());
      same = current.Equals(stored);
    }
    if (!same) e->SetPresetName(u"Custom");
  }
  // Handed over last, so that the clip receives the bounded speed and the corrected preset names.
  clip.SetEffectChain(chain);
}

// Shortens clips that run into their successor and collects the cache ids this makes stale. It
// needs the transitions index filled by AttachTransitions, because a transition allows its two
// clips to overlap by its durationA.
void LProjectLoad::RepairOverlaps() {
  for (LClip* c = state.clips; c; c = c->next) {
    LSequence* sequence = AsSequence(c);
    if (!sequence) continue;
    // Declared outside the track loop, so the ids of the sequence and its users are collected once
    // per sequence, however many overlaps are found on its tracks.
    bool first = true;
    for (LTrack* t = sequence->GetTracks(); t; t = t->next) {
      const bool overlaps = t->AnyClip([](const LTrackClip& a) {
        return a.next && a.GetTimelineEnd() - static_cast<const LTrackClip*>(a.next)->position >= 1;
      });
      if (!overlaps) continue;
      for (LTrackClip* a = t->GetClips(); a && a->next; a = a->NextClip()) {
        const int64_t overlap = a->GetTimelineEnd() - a->NextClip()->position;
        if (overlap < 1) continue;
        auto* transition = static_cast<LTransition*>(transitions.Find(a->GetTransitionHandle()));
        if (transition) {
          // Example: a clip ends at 1500 and the next starts at 1000, an overlap of 500. With a
          // transition of 300 the clip loses 200; without one it loses all 500. A transition that
          // covers the whole overlap leaves the clip's duration alone, but its cache id is still
          // noted as stale.
          const int64_t excess = std::max<int64_t>(overlap - transition->durationA, 0);
          if (excess >= 1) a->SetDuration(a->GetDuration() - excess);
          AppendToArray(staleIds, transition->GetCacheId());
        } else {
          a->SetDuration(a->GetDuration() - overlap);
        }
        if (a->GetCacheIdWithEffects() != 0) AppendToArray(staleIds, a->GetCacheIdWithEffects());
        if (!first) continue;
        first = false;
        // The sequence and every sequence that shows it, at any depth.
        LArray<LSequence*> users;
        AppendToArray(users, sequence);
        // The list grows while it is walked, which is how indirect users are reached. The check
        // for entries already listed keeps a sequence reached by two routes from being added
        // twice, and lets the walk end.
        for (uint64_t k = 0; k < users.used; ++k) {
          LClipRefList found;
          project.CollectSequencesUsing(users[k], found);
          for (const LClipRef* r = found.First(); r; r = r->next) {
            bool listed = false;
            for (uint64_t m = 0; m < users.used && !listed; ++m) listed = users[m] == r->clip;
            if (!listed) AppendToArray(users, static_cast<LSequence*>(r->clip));
          }
        }
        for (uint64_t k = 0; k < users.used; ++k) {
          AppendToArray(staleIds, users[k]->hdCacheId);
          AppendToArray(staleIds, users[k]->GetCacheIdWithEffects());
          AppendToArray(staleIds, users[k]->GetCacheIdNoEffects());
        }
      }
    }
  }
}

int32_t LProjectLoad::ReadGroups() {
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "groups=");
  return ReadLinesLastFirst(*this, count, [&](const char* text) {
    map.Clear();
    map.Parse(text);
    LSequence* sequence = AsSequence(FindMedia(RecordHandle(map, "hsequence")));
    if (!sequence) sequence = &project.defaultSequence;
    auto* group = CheckedNew<LClipGroup>();
    if (!group) return;
    group->ReadRecord(text);
    sequence->AddClipGroup(group);
  });
}

int32_t LProjectLoad::ReadBookmarks() {
  const uint32_t count = ParseCountLine(reader.ReadLine().c_str(), "bookmarks=");
  return ReadLinesLastFirst(*this, count, [&](const char* text) {
    map.Clear();
    map.Parse(text);
    // The first non-zero handle of the three keys decides the owner. If no clip answers to it, the
    // bookmark is dropped.
    LHandle owner = RecordHandle(map, "hsequence");
    if (owner == 0) owner = RecordHandle(map, "hclip");
    if (owner == 0) owner = RecordHandle(map, "htrack");
    LClip* clip = FindAnyClip(owner);
    if (!clip) return;
    char16_t name[kMaxPath];
    map.GetTextUtf8AsWide("name", u"", name);
    clip->AddBookmark(name, RecordInt64(map, "position", 0), static_cast<uint32_t>(RecordInt64(map, "color", 0)));
  });
}

int32_t LProjectLoad::ReadTail() {
  // Export settings: the dialog state and its video output block.
  LStringA dialog;
  // Both lines are needed together by ReadLines, so the first is copied before the reader moves on
  // to the second.
  dialog.Assign(reader.ReadLine().c_str());
  const char* output = reader.ReadLine().c_str();
  if (!project.exportConfig) project.exportConfig = CreateExportConfig();
  if (!project.exportConfig) {
    progress.ShowError(u"Could not read the project file: its export settings could not be kept.");
    return 2;
  }
  project.exportConfig->ReadLines(dialog.c_str(), output);

  // Tags: one line whatever the count.
  if (ParseCountLine(reader.ReadLine().c_str(), "tags=") != 0) {
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    LStringMap tags;
    for (const LParamMap::Node* n = map.FirstNode(); n; n = LParamMap::NextNode(n)) {
      char16_t key[kMaxPath], value[kMaxPath];
      Utf8ToWideMaxPath(key, n->key.c_str());
      Utf8ToWideMaxPath(value, n->value ? n->value->c_str() : "");
      tags.SetString(key, value);
    }
    project.SetFileProperties(tags);
  } else {
    project.SetFileProperties(LStringMap());
  }

  project.wizardUsed = std::strcmp(reader.ReadLine().c_str(), "wizardused=1") == 0;
  const char* cache = reader.ReadLine().c_str();
  int64_t cacheId = 0;
  if (std::strncmp(cache, "cacheid=", 8) == 0) {
    const char* digits = cache + 8;
    // The minus sign is stepped over and put back after parsing, so "cacheid=-12" gives -12.
    // Limiting the magnitude to INT64_MAX keeps the negation within range. A line without the
    // prefix gives 0.
    const bool negative = *digits == '-';
    uint64_t value = 0;
    ParseSaturatedDecimal(digits + (negative ? 1 : 0), INT64_MAX, &value, nullptr);
    cacheId = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  }
  project.cacheId = cacheId;
  return 0;
}

// Compares the failure count with the one taken when Run began, so that readers can skip a record
// they have no memory for and leave the reporting to this check after each section.
bool LProjectLoad::MemoryRanOut(const char16_t* section) {
  if (AllocationFailureCount() == failuresAtStart) return false;
  // Whatever the section could not keep is missing: the load fails rather
  // than give a project with holes.
  progress.ShowErrorFormat(u"Could not read the project file: memory ran out while reading its %s.",
                           FormatArgs(section).data());
  return true;
}

// The steps follow the order of the text, since the reader moves forward through it and later
// records name handles from earlier ones. AttachTransitions and RepairOverlaps read no lines; they
// are placed where the clip lengths they depend on are settled.
int32_t LProjectLoad::Run() {
  failuresAtStart = AllocationFailureCount();
  // Each step reads one part of the text; a step that met an allocation
  // failure ends the load with the name of that part.
  int32_t result = 0;
  // Once a step has failed or was cancelled, the remaining ones do nothing and the first result is
  // kept. The memory check is made just after a step that succeeded, so a more specific error is
  // not followed by a second message.
  auto step = [&](const char16_t* section, auto read) {
    if (result != 0) return;
    result = read();
    if (result == 0 && MemoryRanOut(section)) result = 2;
  };
  step(u"folders", [&] { return ReadHeaderAndFolders(); });
  step(u"clips", [&] {
    progress.SetText(u"Loading clips...", 0);
    return ReadClips();
  });
  step(u"tracks", [&] {
    progress.SetText(u"Loading tracks...", 0);
    return ReadTracks();
  });
  step(u"track clips", [&] {
    progress.SetText(u"Loading track clips...", 0);
    return ReadTrackClips();
  });
  step(u"subtitles", [&] {
    DropDanglingLinks();
    // Objects made from here on take fresh handles: they must not meet
    // handles the file gave.
    RaiseHandleCounter(highestHandle);
    return ReadSubtitles();
  });
  LArray<LTransition*> pending;
  LArray<LTrack*> pendingTracks;
  step(u"transitions", [&] { return ReadTransitions(pending, pendingTracks); });
  step(u"effect chains", [&] { return ReadEffectChains(); });
  step(u"transitions", [&] {
    AttachTransitions(pending, pendingTracks);
    // AttachTransitions has linked or destroyed the objects by now. Emptying the list keeps the
    // cleanup loop below from deleting transitions that belong to tracks.
    pending.used = 0;
    return 0;
  });
  // Has work to do when an earlier step ended the load before the transitions were attached; they
  // are then still owned by this list.
  for (uint64_t i = 0; i < pending.used; ++i) delete pending[i];
  step(u"groups", [&] {
    RepairOverlaps();
    return ReadGroups();
  });
  step(u"bookmarks", [&] { return ReadBookmarks(); });
  step(u"export settings and tags", [&] { return ReadTail(); });
  // Also reached after a failed or cancelled load, so objects made later in the partly filled
  // project draw handles above those noted so far.
  RaiseHandleCounter(highestHandle);
  if (result == 0 && Cancelled()) result = 1;
  return result;
}

int32_t ReadProjectFile(LProject& project, LProgressSink& progress, LProjectLoadContext& context,
                        LArray<uint16_t>& staleIds) {
  // Clearing comes before the LProjectLoad is built, because its constructor binds a reference to
  // the project's current state. The old content is gone from here on, even if the load then fails
  // or is cancelled.
  project.ClearAll();
  context.project = &project;
  LProjectLoad load(project, progress, context, staleIds);
  return load.Run();
}
