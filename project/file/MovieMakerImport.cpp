/*
 * Builds clips and tracks in the project's current sequence from a Windows Movie Maker project
 * file. Media items are imported first and mapped by id, placeholders then map extent ids to
 * tracks, and extents become track clips that wait in pending lists until a selector places them.
 * Tracks and clips share one extent map, so a selector finds both its own track and its members
 * there. The importer's own results are 0 to go on, 1 for cancelled and 2 for failure, and a
 * nonzero result ends the import.
 */
#include "project/file/MovieMakerImport.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TextFile.h"
#include "base/formats/XmlElement.h"
#include "base/formats/XmlReader.h"
#include "platform/FileSystem.h"
#include "project/Project.h"
#include "project/clips/Clip.h"
#include "project/file/MovieMakerMapping.h"
#include "project/file/MovieMakerXml.h"
#include "project/file/ProjectLoadServices.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"

namespace {

const char16_t* Attr(const LXmlElement& e, const char16_t* name, const char16_t* fallback) {
  return MovieMakerAttribute(e, name, fallback);
}

// The stored gap as the clip's position for now, marked as moved.
void SetGap(LTrackClip& clip, int64_t position) {
  clip.SetTimelinePosition(position);
  clip.MarkModified();
  clip.FlagMoved();
}

}  // namespace

// New entries go in front, so when an id occurs twice Lookup finds the later one.
bool LMovieMakerImporter::AddEntry(MapEntry*& map, int64_t id, LHandle handle) {
  auto* entry = new (std::nothrow) MapEntry{map, id, handle};
  if (!entry) {
    ReportAllocationFailure();
    return false;
  }
  map = entry;
  return true;
}

// Returns 0 for an unknown id, which callers treat as no handle.
LHandle LMovieMakerImporter::Lookup(const MapEntry* map, int64_t id) {
  for (; map; map = map->next)
    if (map->id == id) return map->handle;
  return 0;
}

// Appends at the tail to keep file order. On failure the clip still belongs to the caller.
bool LMovieMakerImporter::AppendPending(Pending*& list, LTrackClip* clip) {
  auto* entry = new (std::nothrow) Pending{nullptr, clip};
  if (!entry) {
    ReportAllocationFailure();
    return false;
  }
  Pending** tail = &list;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  return true;
}

// Unlinks the clip and passes its ownership to the caller; null when the handle is not waiting in
// this list.
LTrackClip* LMovieMakerImporter::TakePending(Pending*& list, LHandle handle) {
  for (Pending** link = &list; *link; link = &(*link)->next) {
    Pending* p = *link;
    if (p->clip->GetHandle() != handle) continue;
    LTrackClip* clip = p->clip;
    *link = p->next;
    delete p;
    return clip;
  }
  return nullptr;
}

// Finds the track with the given index among those of one kind, or adds one, and renames it either
// way. The index counts down only on tracks of that kind. A call adds at most one track, which is
// why the constructor asks for indexes 0, 1 and 2 in rising order. A null result is caught later
// by Import.
LTrack* LMovieMakerImporter::TrackOf(int32_t kind, int32_t index, const char16_t* name) {
  LTrack* found = nullptr;
  for (LTrack* t = sequence->GetTracks(); t && !found; t = t->next)
    if (t->GetKind() == kind && index-- == 0) found = t;
  if (!found) found = sequence->FindTrack(sequence->AddTrack(kind));
  if (found) found->SetName(name);
  return found;
}

// The project must have a current sequence, since TrackOf uses it at once. Tracks are added and
// renamed here, before the file is read, so a failed import leaves them changed.
LMovieMakerImporter::LMovieMakerImporter(LMovieMakerImportInput& input)
    : input(input), project(input.project), sequence(input.project->GetCurrentSequence()) {
  input.message[0] = 0;
  videoTrack = TrackOf(kTrackVideo, 0, u"Video Track");
  audioTrack = TrackOf(kTrackAudio, 0, u"Audio Track");
  musicTrack = TrackOf(kTrackAudio, 1, u"Music Track");
  narrationTrack = TrackOf(kTrackAudio, 2, u"Narration Track");
  overlayTrack = TrackOf(kTrackVideo, 1, u"Overlay Track");
}

// Deletes the clips that no selector placed, for example after a failed import. Placed clips left
// these lists through TakePending, so they are not deleted twice.
LMovieMakerImporter::~LMovieMakerImporter() {
  for (Pending* list : {pendingClips, pendingAudio})
    while (list) {
      Pending* next = list->next;
      delete list->clip;
      delete list;
      list = next;
    }
  for (MapEntry* map : {mediaMap, extentMap, titleBackgrounds})
    while (map) {
      MapEntry* next = map->next;
      delete map;
      map = next;
    }
}

void LMovieMakerImporter::SetMessage(const char16_t* text) { CopyMaxPathW(input.message, text); }

int32_t LMovieMakerImporter::Import(LProgressSink& progress) {
  // A file that cannot be read or parsed leaves the document without a
  // "Project" element, which is the failure reported.
  LXmlElement document;
  {
    LStringW text;
    if (input.path && ReadTextFileW(input.path, &text)) {
      char16_t error[LXmlReader::kErrorUnits];
      // The reader gets an empty string when the text has no buffer.
      LXmlReader reader(text.c_str() ? text.c_str() : u"", error, nullptr);
      reader.Parse(&document);
    }
  }
  if (progress.IsCancelled()) return 1;
  const LXmlElement* root = document.FindChild(u"Project");
  if (!root) return 2;
  const int32_t version = MovieMakerInt(Attr(*root, u"version", u"0"));
  // A missing version attribute reads as 0 and is refused like an unknown version.
  if (version != 65538 && version != 65539 && version != 65540) {
    SetMessage(u"The Windows Movie Maker project file version is not supported.");
    return 2;
  }
  // Checked here because the constructor cannot report that a track could not be made.
  if (!videoTrack || !audioTrack || !musicTrack || !narrationTrack || !overlayTrack) return 2;
  const LXmlElement* items = root->FindChild(u"MediaItems");
  if (!items) return 2;
  if (int32_t r = ReadMediaItems(progress, *items)) return r;
  const LXmlElement* placeholders = root->FindChild(u"BoundPlaceholders");
  if (!placeholders) return 2;
  if (progress.IsCancelled()) return 1;
  ReadPlaceholders(*placeholders);
  const LXmlElement* extents = root->FindChild(u"Extents");
  if (!extents) return 2;
  if (int32_t r = ReadExtents(progress, *extents)) return r;
  TrimToMainTrack();
  return 0;
}

// Imports each file and records which clip it produced. Files imported before a failure stay in
// the project, since nothing here takes them back.
int32_t LMovieMakerImporter::ReadMediaItems(LProgressSink& progress, const LXmlElement& items) {
  if (progress.IsCancelled()) return 1;
  for (const LXmlElement* item = items.firstChild; item; item = item->next) {
    if (!item->name || !MovieMakerEquals(item->name, u"MediaItem")) continue;
    const int32_t type = MovieMakerInt(Attr(*item, u"mediaItemType", u"0"));
    if (type < 1 || type > 3) {
      SetMessage(u"The Windows Movie Maker project file contains unsupported media items.");
      return 2;
    }
    const int32_t id = MovieMakerInt(Attr(*item, u"id", u"-1"));
    // The fallback -1 stands for a missing id, without which no extent could refer to the item.
    if (id == -1) return 2;
    const char16_t* path = Attr(*item, u"filePath", u"");
    // An item without a path is passed over and gets no map entry; an extent that uses it fails
    // later, when MediaClipOf finds nothing.
    if (!path[0]) continue;
    LFileInfo info;
    // Tested before the import so that the message can name the file.
    if (!PlatformGetFileInfoFollow(path, &info)) {
      LFixedStringW target(input.message, kMaxPath);
      FormatString(&target, u"File not found: %s", FormatArgs(path).data());
      target.Terminate();
      return 2;
    }
    LMediaImportRequest request;
    request.project = project;
    request.applicationContext = input.mediaImportContext;
    CopyMaxPathW(request.filePath, path);
    if (int32_t r = GetProjectLoadServices().ImportMediaFile(progress, request)) return r;
    // Items of types 1 and 2 must carry a nonzero aspect width and height; a missing attribute
    // counts as 0.
    if (type == 1 || type == 2) {
      if (MovieMakerInt(Attr(*item, u"arWidth", u"0")) == 0 || MovieMakerInt(Attr(*item, u"arHeight", u"0")) == 0)
        return 2;
    }
    if (!AddEntry(mediaMap, id, request.createdClip)) return 2;
  }
  return 0;
}

// Ties each known role's extent id to a track, for ReadSelector to look up. An unknown role gets
// no entry, so a selector with that id fails. The audio track has no role of its own: it takes the
// sound halves of video clips in PlaceOnTrack.
void LMovieMakerImporter::ReadPlaceholders(const LXmlElement& placeholders) {
  for (const LXmlElement* p = placeholders.firstChild; p; p = p->next) {
    if (!p->name || !MovieMakerEquals(p->name, u"BoundPlaceholder")) continue;
    const int32_t extent = MovieMakerInt(Attr(*p, u"extentID", u"0"));
    const char16_t* role = Attr(*p, u"placeholderID", u"");
    LTrack* track = nullptr;
    if (MovieMakerEquals(role, u"Main")) track = videoTrack;
    else if (MovieMakerEquals(role, u"SoundTrack")) track = musicTrack;
    else if (MovieMakerEquals(role, u"Text")) track = overlayTrack;
    else if (MovieMakerEquals(role, u"Narration")) track = narrationTrack;
    if (track) AddEntry(extentMap, extent, track->GetHandle());
  }
}

// Handles the extents in file order, so a selector can place only clips whose elements came before
// it. An element with an unknown name fails the import, while nodes without a name are skipped.
int32_t LMovieMakerImporter::ReadExtents(LProgressSink& progress, const LXmlElement& extents) {
  if (progress.IsCancelled()) return 1;
  for (const LXmlElement* e = extents.firstChild; e; e = e->next) {
    if (!e->name || !e->name[0]) continue;
    int32_t r;
    if (MovieMakerEquals(e->name, u"VideoClip")) r = ReadVideoClip(progress, *e);
    else if (MovieMakerEquals(e->name, u"ImageClip")) r = ReadImageClip(progress, *e);
    else if (MovieMakerEquals(e->name, u"AudioClip")) r = ReadAudioClip(progress, *e);
    else if (MovieMakerEquals(e->name, u"TitleClip")) r = ReadTitleClip(progress, *e);
    else if (MovieMakerEquals(e->name, u"ExtentSelector")) r = ReadSelector(progress, *e);
    else r = 2;
    if (r) return r;
  }
  return 0;
}

// Null for an unknown media id as well as for a clip no longer in the project; the callers turn
// both into a failure.
LClip* LMovieMakerImporter::MediaClipOf(const LXmlElement& element) const {
  const LHandle handle = Lookup(mediaMap, MovieMakerInt(Attr(element, u"mediaItemID", u"0")));
  return handle ? project->FindMediaClip(handle) : nullptr;
}

// A null result leaves the caller nothing to free.
LTrackClip* LMovieMakerImporter::NewPendingClip(LClip& source, Pending*& list) {
  auto* clip = new (std::nothrow) LTrackClip(source, 0, true);
  if (!clip) {
    ReportAllocationFailure();
    return nullptr;
  }
  // Pending from the start: the importer owns it until a selector places it.
  if (!AppendPending(list, clip)) {
    delete clip;
    return nullptr;
  }
  return clip;
}

// Makes two track clips from one element, picture and sound, and links them. The media clip must
// have a linked partner, and one of the two must be a video clip.
int32_t LMovieMakerImporter::ReadVideoClip(LProgressSink& progress, const LXmlElement& element) {
  if (progress.IsCancelled()) return 1;
  LClip* video = MediaClipOf(element);
  if (!video) return 2;
  LClip* other = video->GetLinkedClip() ? project->FindMediaClip(video->GetLinkedClip()) : nullptr;
  if (!other) return 2;
  // The media id may lead to the sound half of the imported pair, in which case the two change
  // places.
  if (video->GetType() != kClipVideo) {
    if (other->GetType() != kClipVideo) return 2;
    LClip* swap = video;
    video = other;
    other = swap;
  }
  // Both clips are in a pending list from here on, so the early returns below need no cleanup.
  LTrackClip* clip = NewPendingClip(*video, pendingClips);
  if (!clip) return 2;
  LTrackClip* sound = NewPendingClip(*other, pendingAudio);
  if (!sound) return 2;
  clip->SetIn(MovieMakerMs(Attr(element, u"inTime", u"0")));
  const int64_t out = MovieMakerMs(Attr(element, u"outTime", u"0"));
  // A missing or zero outTime leaves the out point the new clip already has.
  if (out != 0) clip->SetOut(out);
  // The position holds only the gap before the clip until PlaceOnTrack adds the running time.
  SetGap(*clip, MovieMakerMs(Attr(element, u"gapBefore", u"0")));
  if (const LXmlElement* effects = element.FindChild(u"Effects"))
    if (int32_t r = ApplyMovieMakerEffects(progress, *effects, *clip)) return r;
  if (const LXmlElement* properties = element.FindChild(u"BoundProperties")) {
    if (int32_t r = ApplyMovieMakerVideoProperties(progress, *properties, *clip)) return r;
    if (int32_t r = ApplyMovieMakerAudioProperties(progress, *properties, *sound)) return r;
  }
  // Copied after effects and properties have been applied, so the sound matches the times the
  // video clip ends up with.
  SetGap(*sound, clip->GetPosition());
  sound->SetIn(clip->GetIn());
  sound->SetOut(clip->GetOut());
  clip->SetLinkedClip(sound->GetHandle());
  sound->SetLinkedClip(clip->GetHandle());
  // Only the picture is entered under the extent id; ReadSelector reaches the sound through the
  // link.
  return AddEntry(extentMap, MovieMakerInt(Attr(element, u"extentID", u"0")), clip->GetHandle()) ? 0 : 2;
}

int32_t LMovieMakerImporter::ReadImageClip(LProgressSink& progress, const LXmlElement& element) {
  if (progress.IsCancelled()) return 1;
  LClip* image = MediaClipOf(element);
  if (!image) return 2;
  LTrackClip* clip = NewPendingClip(*image, pendingClips);
  if (!clip) return 2;
  // The element gives no in and out times for a still, so its duration sets both the length and
  // the out point.
  const int64_t duration = MovieMakerWholeSecondsMs(Attr(element, u"duration", u"0"));
  clip->SetLength(duration);
  clip->SetOut(duration);
  SetGap(*clip, MovieMakerMs(Attr(element, u"gapBefore", u"0")));
  if (const LXmlElement* effects = element.FindChild(u"Effects"))
    if (int32_t r = ApplyMovieMakerEffects(progress, *effects, *clip)) return r;
  if (const LXmlElement* properties = element.FindChild(u"BoundProperties"))
    if (int32_t r = ApplyMovieMakerVideoProperties(progress, *properties, *clip)) return r;
  return AddEntry(extentMap, MovieMakerInt(Attr(element, u"extentID", u"0")), clip->GetHandle()) ? 0 : 2;
}

int32_t LMovieMakerImporter::ReadAudioClip(LProgressSink& progress, const LXmlElement& element) {
  if (progress.IsCancelled()) return 1;
  LClip* audio = MediaClipOf(element);
  if (!audio) return 2;
  // Goes into the list of clips that selectors name directly; pendingAudio holds only the sound
  // halves of videos.
  LTrackClip* clip = NewPendingClip(*audio, pendingClips);
  if (!clip) return 2;
  clip->SetIn(MovieMakerMs(Attr(element, u"inTime", u"0")));
  const int64_t out = MovieMakerMs(Attr(element, u"outTime", u"0"));
  if (out != 0) clip->SetOut(out);
  SetGap(*clip, MovieMakerMs(Attr(element, u"gapBefore", u"0")));
  return AddEntry(extentMap, MovieMakerInt(Attr(element, u"extentID", u"0")), clip->GetHandle()) ? 0 : 2;
}

// A title has no media item, so a new text clip is added to the project first and the track clip
// is made from it.
int32_t LMovieMakerImporter::ReadTitleClip(LProgressSink& progress, const LXmlElement& element) {
  if (progress.IsCancelled()) return 1;
  LClip* text = GetProjectLoadServices().MakeClip(kClipText, 0);
  if (!text) return 2;
  GetMovieMakerClipServices().SetTextBackgroundUse(*text, 0);
  text->MarkModified();
  text->folder = project->FindRootFolder(kClipText);
  ++titleCounter;
  text->name.Clear();
  AppendFormatString(&text->name, u"Text Clip %d", FormatArgs(titleCounter).data());
  text->name.Terminate();
  project->AddClip(text);
  LTrackClip* clip = NewPendingClip(*text, pendingClips);
  if (!clip) return 2;
  const int64_t duration = MovieMakerWholeSecondsMs(Attr(element, u"duration", u"0"));
  clip->SetLength(duration);
  clip->SetOut(duration);
  SetGap(*clip, MovieMakerMs(Attr(element, u"gapBefore", u"0")));
  const LXmlElement* effects = element.FindChild(u"Effects");
  // Unlike the other clips, a title must have an Effects element, which its style is read from.
  if (!effects) return 2;
  uint32_t background = 0;  // a new text clip's: black
  if (int32_t r = ApplyMovieMakerTitleStyle(element, *effects, *text, *clip, &background)) return r;
  // Kept under the text clip's handle for PlaceOnTrack, which needs the colour if the title lands
  // on the main track. The entry's handle field carries the colour.
  if (!AddEntry(titleBackgrounds, text->GetHandle(), background)) return 2;
  return AddEntry(extentMap, MovieMakerInt(Attr(element, u"extentID", u"0")), clip->GetHandle()) ? 0 : 2;
}

// Places the referenced clips one after another on the track that the selector's extent id stands
// for.
int32_t LMovieMakerImporter::ReadSelector(LProgressSink& progress, const LXmlElement& element) {
  if (progress.IsCancelled()) return 1;
  const LHandle trackHandle = Lookup(extentMap, MovieMakerInt(Attr(element, u"extentID", u"0")));
  LTrack* track = trackHandle ? sequence->FindTrack(trackHandle) : nullptr;
  if (!track) return 2;
  const LXmlElement* refs = element.FindChild(u"ExtentRefs");
  if (!refs) return 2;
  int64_t running = 0;
  for (const LXmlElement* ref = refs->firstChild; ref; ref = ref->next) {
    if (!ref->name || !MovieMakerEquals(ref->name, u"ExtentRef")) continue;
    const LHandle handle = Lookup(extentMap, MovieMakerInt(Attr(*ref, u"id", u"0")));
    bool pending = false;
    // The shared map can also return a track's handle or a clip already placed. Testing the
    // pending list first refuses both, and TakePending below then cannot return null for the clip.
    for (const Pending* p = pendingClips; p && !pending; p = p->next) pending = p->clip->GetHandle() == handle;
    if (!handle || !pending) return 2;
    LTrackClip* clip = TakePending(pendingClips, handle);
    LTrackClip* sound = clip->GetLinkedClip() ? TakePending(pendingAudio, clip->GetLinkedClip()) : nullptr;
    if (int32_t r = PlaceOnTrack(*track, clip, sound, &running)) return r;
  }
  return 0;
}

// Places one clip of a selector (and the sound of a video) after the ones
// before it; owns both clips from the call on.
int32_t LMovieMakerImporter::PlaceOnTrack(LTrack& track, LTrackClip* clip, LTrackClip* sound, int64_t* running) {
  // For the exits where neither clip has been handed to a track; deleting a null sound does
  // nothing.
  auto fail = [&] {
    delete clip;
    delete sound;
    return 2;
  };
  if (&track == videoTrack) {
    const LHandle shown = clip->GetOriginalClipHandle();
    LClip* original = shown ? project->FindMediaClip(shown) : nullptr;
    if (!original) return fail();
    if (original->GetType() == kClipText) {
      // A title on the main track becomes a plain clip of its background colour.
      LClip* blank = GetProjectLoadServices().MakeClip(kClipBlank, 0);
      if (!blank) return fail();
      GetMovieMakerClipServices().SetBlankColour(*blank, static_cast<uint32_t>(Lookup(titleBackgrounds, shown)));
      blank->MarkModified();
      // The folder is read before DeleteClip, while the text clip still exists.
      blank->folder = original->folder;
      project->DeleteClip(shown);
      // The blank clip takes over the handle once the text clip has given it up, so what refers to
      // that handle now finds the blank clip.
      blank->handle = shown;
      project->AddClip(blank);
      clip->originalClip = shown;
    }
  }
  // Turns the stored gap into a position. A clip with gap 0 and 5000 ms shown starts at 0 and
  // moves the running time to 5000; the next, with gap 1000 and 3000 ms, starts at 6000 and moves
  // it to 9000.
  const int64_t position = clip->GetPosition() + *running;
  *running = position;
  SetGap(*clip, position);
  if (sound) SetGap(*sound, position);
  *running += clip->GetOut() - clip->GetIn();
  if (!track.InsertClipSorted(clip)) return fail();
  // The track holds the picture clip by now, so only the sound is deleted when this insertion
  // fails.
  if (sound && !audioTrack->InsertClipSorted(sound)) {
    delete sound;
    return 2;
  }
  return 0;
}

// Lets no other track run on past the main track's last clip. It has to follow ReadExtents, as
// positions are final only when all selectors have been placed.
void LMovieMakerImporter::TrimToMainTrack() {
  const int64_t end = videoTrack->GetLastClipEnd();
  for (LTrack* track = sequence->GetTracks(); track; track = track->next) {
    if (track == videoTrack) continue;
    LTrackClip* next = nullptr;
    for (LTrackClip* clip = track->GetClips(); clip; clip = next) {
      // Read before the clip may be removed from the track.
      next = clip->NextClip();
      const int64_t position = clip->GetPosition();
      if (position > end) {
        // The partner can be on any track, so all are searched and its link is cleared; otherwise
        // it would name a removed clip.
        if (const LHandle partner = clip->GetLinkedClip()) {
          bool cleared = false;
          for (LTrack* t = sequence->GetTracks(); t && !cleared; t = t->next)
            if (LTrackClip* p = t->FindClip(partner)) {
              p->SetLinkedClip(0);
              cleared = true;
            }
        }
        track->RemoveClip(clip->GetHandle());
      } else if (position + clip->GetDuration() > end) {
        // With the end at 10000, a clip at 8000 with in 2000 and duration 5000 gets out 2000 +
        // 2000 = 4000.
        clip->SetOut(clip->GetIn() + (end - position));
      }
    }
  }
}
