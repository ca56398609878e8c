/*
 * Brings the contents of a project text into a project that is already open, giving the imported
 * objects new handles. Texts of version 7 and up go through LClipImport, whose Run reads the
 * sections in file order; older texts go through ImportOldProjectClips, which reads folders, files
 * and clip ranges but no tracks. Both keep a map from the file's handles to the new ones, and a
 * later record finds its clip, track or sequence through that map. So the order of the sections
 * matters, and a record whose main reference does not resolve is skipped while reading goes on.
 * Neither path undoes what it added when it stops early.
 */
#include "project/file/ProjectClipImport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMap.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "project/ArrayAppend.h"
#include "project/ClipServices.h"
#include "project/Project.h"
#include "project/RecordValues.h"
#include "project/clips/Clip.h"
#include "project/file/HandleIndex.h"
#include "project/file/OldProjectReader.h"
#include "project/file/ProjectLineReader.h"
#include "project/file/ProjectLoad.h"
#include "project/file/ProjectLoadServices.h"
#include "project/bins/Folder.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

static_assert(sizeof(void*) >= sizeof(LHandle), "new handles are kept in the index's pointer slots");

// The value starts at 0, so a key that RecordUnsigned leaves unset reads as handle 0, which
// LImportHandleMap never stores as a source.
LHandle RecordHandle(const LParamMap& map, const char* key) {
  int64_t value = 0;
  RecordUnsigned(map, key, &value);
  return value;
}

// Old handle of the file -> new handle in the open project; a handle mapped
// again takes the later value.
class LImportHandleMap {
 public:
  void Set(LHandle from, LHandle to) {
    // Records without a handle share the value 0; storing it would make unrelated records resolve
    // to one another.
    if (from == 0) return;
    index_.Remove(from);
    index_.Add(from, reinterpret_cast<void*>(static_cast<uintptr_t>(to)));
  }
  // Callers take 0 as "not imported" and skip or clear the reference.
  LHandle Find(LHandle from) const {
    return static_cast<LHandle>(reinterpret_cast<uintptr_t>(index_.Find(from)));
  }

 private:
  LHandleIndex index_;
};

// Render-cache ids of the file -> new ids: clips that shared an id share
// the new one.
class LCacheIdMap {
 public:
  // One slot for each uint16_t value, so an id can index the table without a range check. A slot
  // of 0 means "no new id yet". Add and Remap use the table without testing it, so Ready must be
  // asked first; Run does that before it reads a line.
  LCacheIdMap() : ids_(static_cast<uint16_t*>(CheckedMalloc(65536 * sizeof(uint16_t)))) {
    if (ids_) std::memset(ids_, 0, 65536 * sizeof(uint16_t));
  }
  ~LCacheIdMap() { CheckedFree(ids_); }
  LCacheIdMap(const LCacheIdMap&) = delete;
  LCacheIdMap& operator=(const LCacheIdMap&) = delete;
  bool Ready() const { return ids_ != nullptr; }
  // Fixes the new id in advance, so that a later Remap of the same old id returns it instead of
  // allocating one.
  void Add(uint16_t from, uint16_t to) { ids_[from] = to; }
  // Id 0 means no id and stays 0. Otherwise the first request allocates and later ones reuse: if
  // old id 12 first gets 300, the next clip carrying 12 gets 300 too.
  uint16_t Remap(uint16_t from) {
    if (from == 0) return 0;
    if (ids_[from] == 0) ids_[from] = AllocVideoCacheId();
    return ids_[from];
  }
  void RemapClip(LClip& clip) {
    clip.cacheIdWithEffects = Remap(clip.cacheIdWithEffects);
    clip.cacheIdNoEffects = Remap(clip.cacheIdNoEffects);
  }

 private:
  uint16_t* ids_;
};

// Null in gives null out, so a failed lookup can be passed straight through.
LSequence* AsSequence(LClip* clip) {
  return clip && clip->GetType() == kClipSequence ? static_cast<LSequence*>(clip) : nullptr;
}

// One import run. The reader only moves forward and the map holds the record parsed last, so a
// Read method must consume exactly the lines of its section, those of skipped records included, or
// the next section's count line is missed. The project, sink and source are held by reference and
// must outlive the object.
class LClipImport {
 public:
  LClipImport(LProject& project, LProgressSink& progress, const LClipImportSource& source)
      : project(project), progress(progress), source(source), reader(source.text, source.length),
        services(GetProjectLoadServices()) {}

  int32_t Run();

 private:
  // The text belongs to the reader's current line, so it has to be used before the next call.
  const char* Line() { return reader.ReadLine().c_str(); }
  void Parse(const char* text) {
    // Without this, a key missing from the new line could be answered by the previous record.
    map.Clear();
    map.Parse(text);
  }
  // Null when the record names no sequence, when that sequence was not imported, or when the
  // handle leads to a clip of another kind.
  LSequence* MappedSequence(const char* key) { return AsSequence(project.FindMediaClip(handles.Find(RecordHandle(map, key)))); }
  int32_t ReadClips();
  int32_t ReadFileClip(const char16_t* folder, bool relative, double done, double share);
  void ReadTracks();
  void ReadTrackClips();
  void LinkTrackClips();
  void ReadSubtitles();
  void ReadTransitions();
  void ReadEffectChains();
  void ReadGroups();
  void ReadBookmarks();

  LProject& project;
  LProgressSink& progress;
  const LClipImportSource& source;
  LProjectLineReader reader;
  LProjectLoadServices& services;
  LParamMap map;
  LImportHandleMap handles;
  LCacheIdMap cacheIds;
  LHandleArray sequences;  // made by this import
};

// Takes three routes by type: the video half of a pair is only noted, clips with a media file are
// imported again from that file, and the remaining kinds are rebuilt from their record. A non-zero
// result comes from ReadFileClip alone and means cancelled.
int32_t LClipImport::ReadClips() {
  uint32_t count = 0;
  bool relative = false;
  ParseClipsLine(Line(), &count, &relative);
  char16_t folder[kMaxPath] = {};
  if (source.path) GetFolderOfPath(folder, source.path);
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    Parse(Line());
    int32_t type = RecordInt32(map, "type", 0);
    if (type == 0) {
      // A record of type 0 is kept only if its second type key marks it as a title.
      if (RecordInt32(map, "newtype", 0) != kClipTitle) continue;
      type = kClipTitle;
    }
    const LHandle old = RecordHandle(map, "h");
    if (type == kClipVideo && RecordHandle(map, "hlinked") != 0) {
      // The video half of a pair its sound line made already: only its id
      // without effects is noted.
      LClip* made = project.FindMediaClip(handles.Find(old));
      const uint16_t id = static_cast<uint16_t>(RecordInt32(map, "vchnoeffects", 0));
      // Track clips are read later; one that carries this old id then gets the id the made video
      // already has.
      if (made && id != 0) cacheIds.Add(id, made->GetCacheIdNoEffects());
      continue;
    }
    if (type == kClipImage || type == kClipVideo || type == kClipAudio || type == kClipImageSequence) {
      if (int32_t r = ReadFileClip(folder, relative, 0, 1)) return r;
      continue;
    }
    if (type != kClipBlank && type != kClipText && type != kClipSequence && type != kClipTitle) continue;
    LClip* clip = services.MakeClip(type, RecordInt32(map, "titletype", 0));
    if (!clip) continue;
    // Must come before the assignments below: the record's handle, link, folder and cache ids
    // belong to the file and are replaced one by one.
    clip->ReadParams(map);
    const LHandle fresh = NewHandle();
    handles.Set(old, fresh);
    clip->handle = fresh;
    clip->SetLinkedClip(0);
    clip->folder = project.FindRootFolder(type);
    cacheIds.RemapClip(*clip);
    // Remembered for LinkTrackClips and for the length update at the end of Run.
    if (type == kClipSequence) AppendToHandleArray(sequences, fresh);
    LStringW unique;
    // The name is made unique within the clip's folder, so the folder has to be set by now. If no
    // unique name is found, the recorded one stays.
    if (project.MakeUniqueClipName(clip->name.c_str() ? clip->name.c_str() : u"", &unique, clip->folder))
      clip->name.Assign(unique.c_str());
    project.AddClip(clip);
  }
  return 0;
}

// Returns 1 only when the import was cancelled. An empty path or a failed import returns 0 without
// mapping the old handle, so track clips that refer to it are dropped in ReadTrackClips.
int32_t LClipImport::ReadFileClip(const char16_t* folder, bool relative, double done, double share) {
  char16_t stored[kMaxPath], resolved[kMaxPath];
  map.GetTextUtf8AsWide("path", u"", stored);
  ResolveStoredPath(folder, relative, stored, resolved);
  if (!resolved[0]) return 0;
  LMediaImportRequest request;
  request.project = &project;
  request.applicationContext = source.applicationContext;
  request.ownerWindow = source.ownerWindow;
  CopyMaxPathW(request.filePath, resolved);
  LSubProgressSink part(&progress, done, share);
  const int32_t imported = services.ImportMediaFile(part, request);
  if (imported == 1) return 1;
  LClip* made = project.FindMediaClip(request.createdClip);
  if (imported != 0 || !made) return 0;
  // ReadClips has already diverted video lines that have a partner, so a linked line here
  // describes the sound. If the import reports the video of the pair, switch to its sound half, or
  // the sound's settings would land on the video.
  if (made->GetType() == kClipVideo && made->GetLinkedClip() != 0 && RecordHandle(map, "hlinked") != 0) {
    made = project.FindMediaClip(made->GetLinkedClip());
    if (!made) return 0;
  }
  LClip* partner = nullptr;
  if (made->GetType() == kClipAudio && made->GetLinkedClip() != 0) partner = project.FindMediaClip(made->GetLinkedClip());

  // The line gives the clip its settings; handle, folder and link stay ours.
  const LHandle handle = made->GetHandle();
  // Saved because ReadParams overwrites them with the file's values.
  const LHandle folderHandle = made->folder;
  const LHandle linked = made->GetLinkedClip();
  made->ReadParams(map);
  const LHandle oldHandle = RecordHandle(map, "h");
  const LHandle oldPartner = RecordHandle(map, "hlinked");
  made->handle = handle;
  made->folder = folderHandle;
  made->SetLinkedClip(linked);
  cacheIds.RemapClip(*made);
  // The video half gets its handle here, and the old partner handle is mapped at once; ReadClips
  // depends on that when it reaches the video's own line. As the partner's handle changes, the
  // links on both sides are written anew.
  if (partner) {
    partner->handle = NewHandle();
    handles.Set(oldPartner, partner->GetHandle());
    made->SetLinkedClip(partner->GetHandle());
    partner->SetLinkedClip(made->GetHandle());
    partner->folder = project.FindRootFolder(kClipVideo);
    if (partner->folder != 0) made->folder = partner->folder;
  }
  handles.Set(oldHandle, made->GetHandle());
  return 0;
}

void LClipImport::ReadTracks() {
  const uint32_t count = ParseCountLine(Line(), "tracks=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    const char* text = Line();
    // The same text is used twice, here for the handles and below to build the track, so no line
    // may be read in between.
    Parse(text);
    LSequence* sequence = MappedSequence("hsequence");
    const LHandle old = RecordHandle(map, "h");
    if (!sequence || old == 0) continue;
    // The track is looked up by the handle AddTrackFromRecord returned; only afterwards does it
    // get its new one.
    LTrack* track = sequence->FindTrack(sequence->AddTrackFromRecord(text));
    if (!track) continue;
    track->handle = NewHandle();
    // The lock state in the record is not carried over.
    track->locked = false;
    handles.Set(old, track->handle);
  }
}

// Needs the clips and the tracks imported before it: a track clip is inserted only if both its
// original clip and its track resolve.
void LClipImport::ReadTrackClips() {
  const uint32_t count = ParseCountLine(Line(), "trackclips=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    Parse(Line());
    LClip* original = project.FindMediaClip(handles.Find(RecordHandle(map, "horiginalclip")));
    LTrack* track = project.FindTrack(handles.Find(RecordHandle(map, "htrack")));
    if (!original || !track) continue;
    auto* clip = CheckedNew<LTrackClip>(*original, 0, true);
    if (!clip) continue;
    clip->ReadParams(map);
    BoundLoadedTimes(*clip);
    cacheIds.RemapClip(*clip);
    // With an original of free length, the out point becomes the length: an out of 250 gives a
    // length of 250. This needs the times already read and bounded.
    if (original->HasFreeLength()) clip->SetLength(clip->GetOut());
    const LHandle fresh = NewHandle();
    handles.Set(RecordHandle(map, "h"), fresh);
    // The handles that came with the record are replaced here, except the link to another track
    // clip. That one keeps the file's value until LinkTrackClips, because the partner may not have
    // been read yet. Transitions are attached later by ReadTransitions.
    clip->handle = fresh;
    clip->originalClip = original->GetHandle();
    clip->transition = 0;
    // The track owns the clip once it is inserted; when it refuses, the clip is still ours to
    // delete.
    if (!track->InsertClipSorted(clip)) delete clip;
  }
}

// The links between track clips carried over to the new handles; a link
// whose partner was not imported is dropped rather than left naming an
// unrelated object of the open project.
void LClipImport::LinkTrackClips() {
  for (uint64_t s = 0; s < sequences.used; ++s) {
    LSequence* sequence = AsSequence(project.FindMediaClip(sequences.items[s]));
    if (!sequence) continue;
    for (LTrack* t = sequence->GetTracks(); t; t = t->next) {
      if (!t->AnyClip([](const LTrackClip& c) { return c.GetLinkedClip() != 0; })) continue;
      for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
        // A marked clip already holds a new handle, and looking that up as an old one would lose
        // or misdirect the link. Example: A (old 10, new 110) links to 11 and B (old 11, new 111)
        // links to 10. Visiting A sets A to 111 and B to 110 and marks B, so B is passed over when
        // its turn comes.
        if (c->GetLinkedClip() == 0 || c->workMark == 1) continue;
        LTrackClip* partner = sequence->FindTrackClip(handles.Find(c->GetLinkedClip()));
        // A clip linked to itself is treated like one without a partner.
        if (partner && partner != c) {
          c->SetLinkedClip(partner->GetHandle());
          partner->SetLinkedClip(c->GetHandle());
          partner->workMark = 1;  // already carried over
        } else {
          c->SetLinkedClip(0);
        }
      }
    }
    // The marks are cleared only after the whole sequence is done, since a partner can sit on a
    // later track than the clip that marked it.
    for (LTrack* t = sequence->GetTracks(); t; t = t->next)
      if (t->AnyClip([](const LTrackClip& c) { return c.workMark == 1; }))
        for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) c->workMark = 0;
  }
}

// The services read their values from the map, so the file's handles are replaced in the map
// itself before each call. The old "h" has to be entered in the handle map before it is
// overwritten.
void LClipImport::ReadSubtitles() {
  const uint32_t tracks = ParseCountLine(Line(), "subtitletracks=");
  for (uint32_t i = 0; i < tracks && !reader.AtEnd(); ++i) {
    Parse(Line());
    const int64_t channels = RecordInt64(map, "subtitlechannels", 0);
    LSequence* sequence = RecordHandle(map, "hsequence") ? MappedSequence("hsequence") : nullptr;
    if (sequence) {
      const LHandle fresh = NewHandle();
      handles.Set(RecordHandle(map, "h"), fresh);
      map.SetInt64("h", fresh);
      map.SetInt64("hsequence", sequence->GetHandle());
      services.ReadSubtitleTrack(*sequence, map);
    }
    for (int64_t k = 0; k < channels && !reader.AtEnd(); ++k) {
      Parse(Line());
      // The line is read even without a sequence; otherwise the leftover channel lines would be
      // taken for the next track or the cue count.
      if (!sequence) continue;
      const LHandle fresh = NewHandle();
      handles.Set(RecordHandle(map, "h"), fresh);
      map.SetInt64("h", fresh);
      services.ReadSubtitleChannel(*sequence, map);
    }
  }
  const uint32_t cues = ParseCountLine(Line(), "subtitleclips=");
  for (uint32_t i = 0; i < cues && !reader.AtEnd(); ++i) {
    Parse(Line());
    const LHandle track = handles.Find(RecordHandle(map, "hsubtitletrack"));
    // Cues come after the tracks and find them through the handle map; one without an imported
    // track is skipped.
    if (track == 0) continue;
    const LHandle fresh = NewHandle();
    handles.Set(RecordHandle(map, "h"), fresh);
    map.SetInt64("h", fresh);
    map.SetInt64("hsubtitletrack", track);
    services.ReadSubtitleCue(project, map);
  }
}

// Clip A must exist in the project. Clip B may be 0, which leaves the transition without a second
// clip, but a non-zero B must be found as well.
void LClipImport::ReadTransitions() {
  const uint32_t count = ParseCountLine(Line(), "transitions=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    Parse(Line());
    const LHandle a = handles.Find(RecordHandle(map, "hclipa"));
    LTrackClip* clipA = a ? project.FindTrackClip(a) : nullptr;
    if (!clipA) continue;
    const LHandle b = handles.Find(RecordHandle(map, "hclipb"));
    if (b != 0 && !project.FindTrackClip(b)) continue;
    LTrack* track = project.FindTrackOfClip(clipA);
    if (!track) continue;
    int32_t type = RecordInt32(map, "type", 0);
    // On an audio track, types below 57 are shifted into the audio range, so 3 becomes
    // kAudioTransitionBase + 3; from 57 on the number is used as it stands.
    if (track->GetKind() == kTrackAudio && type < 57) type += kAudioTransitionBase;
    LTransition* transition = CreateTransition(type);
    if (!transition) continue;
    transition->ReadParams(map);
    // Set after ReadParams, so that the new handles replace whatever the record supplied.
    transition->SetClipA(a);
    transition->SetClipB(b);
    transition->SetCacheId(AllocVideoCacheId());
    if (!project.FindSequenceOfTrack(track->GetHandle())) {
      // Not attached to a track yet, so it is still owned here.
      delete transition;
      continue;
    }
    track->SetTransitionAfter(a, transition);  // destroys what it cannot attach
  }
}

void LClipImport::ReadEffectChains() {
  const uint32_t count = ParseCountLine(Line(), "effectchains=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    Parse(Line());
    // The handle map holds media clips and track clips alike, so a chain can belong to either.
    LClip* clip = project.FindClip(handles.Find(RecordHandle(map, "hclip")));
    if (!clip) continue;
    LEffectChain chain;
    bool dropped = false;
    chain.ParseRecord(map, &dropped);
    clip->SetEffectChain(chain);
    // An active chain gets an id of its own, replacing the one RemapClip may have shared among
    // several clips.
    if (chain.IsActive()) clip->SetCacheIdWithEffects(AllocVideoCacheId());
  }
}

void LClipImport::ReadGroups() {
  const uint32_t count = ParseCountLine(Line(), "groups=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    Parse(Line());
    LSequence* sequence = MappedSequence("hsequence");
    if (!sequence) continue;
    auto* group = CheckedNew<LClipGroup>();
    if (!group) continue;
    // Members are numbered without gaps and the first missing key ends the list: with hmember0,
    // hmember1 and hmember3 present, two are read. Members that were not imported are left out.
    for (int32_t k = 0;; ++k) {
      char key[32];
      std::snprintf(key, sizeof key, "hmember%d", k);
      if (!RecordHasKey(map, key)) break;
      const LHandle member = handles.Find(RecordHandle(map, key));
      if (member != 0) group->AddMember(member);
    }
    sequence->AddClipGroup(group);
  }
}

void LClipImport::ReadBookmarks() {
  const uint32_t count = ParseCountLine(Line(), "bookmarks=");
  for (uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
    Parse(Line());
    LSequence* sequence = MappedSequence("hsequence");
    char16_t name[kMaxPath];
    map.GetTextUtf8AsWide("name", u"", name);
    if (!sequence || !name[0]) continue;
    // The colour is read as 64 bits and then narrowed, so a value such as 4278190080, too large
    // for a signed 32-bit number, keeps its bits.
    sequence->AddBookmark(name, RecordInt64(map, "position", 0), static_cast<uint32_t>(RecordInt64(map, "color", 0)));
  }
}

// Returns 0 when done, 1 when cancelled, and 2 when the cache id table could not be allocated. The
// calls follow the order of sections in the text and cannot be swapped: the reader does not go
// back, and each step looks up handles that earlier ones mapped.
int32_t LClipImport::Run() {
  if (!cacheIds.Ready()) return 2;
  Line();  // the version
  Line();  // "hindex": the open project's counter goes on
  // Imported clips go to the open project's root folders.
  reader.SkipLines(ParseCountLine(reader.ReadLinePastSecurityBookmarks().c_str(), "folders="));
  if (int32_t r = ReadClips()) return r;
  ReadTracks();
  ReadTrackClips();
  LinkTrackClips();
  ReadSubtitles();
  ReadTransitions();
  ReadEffectChains();
  ReadGroups();
  ReadBookmarks();
  for (uint64_t s = 0; s < sequences.used; ++s) {
    LSequence* sequence = AsSequence(project.FindMediaClip(sequences.items[s]));
    if (!sequence) continue;
    // Comes after the track clips are in place and before the range is taken from it: in 0 and out
    // 900 give a view of 0 to 900, set for both values of the flag.
    sequence->UpdateLength(true);
    const int64_t duration = sequence->GetOut() - sequence->GetIn();
    sequence->SetViewRange(0, duration, false);
    sequence->SetViewRange(0, duration, true);
  }
  return 0;
}

}  // namespace

int32_t ImportProjectClips(LProject& project, LProgressSink& progress, const LClipImportSource& source) {
  // The two import functions pass a source to each other on opposite version tests, so either may
  // be called with any version and the hand-over happens at most once.
  if (source.version < 7) return ImportOldProjectClips(project, progress, source);
  LClipImport import(project, progress, source);
  return import.Run();
}

namespace {

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// With equal lengths, a match can only begin at the start, so finding b there means the whole
// texts agree: "A.MP4" equals "a.mp4", while "a.mp4" and "aa.mp4" already differ in length.
// Neither argument may be null.
bool SameTextNoCase(const char16_t* a, const char16_t* b) {
  return StrLenW(a) == StrLenW(b) && StrStrNoCaseW(a, b) == a;
}

// A clip of a part of a file: a clone under a new handle with its own
// folder, range and name ("<name><extension of the file>").
LClip* MakeRangeClip(LProject& project, const LClip& file, LHandle folder, int64_t in, int64_t out,
                     const char16_t* name) {
  LClip* clip = file.Clone();
  if (!clip) {
    ReportAllocationFailure();
    return nullptr;
  }
  clip->handle = NewHandle();
  clip->folder = folder;
  // Detached before AddClip puts the clone into the project's own list.
  clip->next = nullptr;
  clip->SetIn(in);
  clip->SetOut(out);
  char16_t extension[kMaxPath] = {};
  if (const char16_t* path = file.GetMediaPath()) GetFileExtension(extension, path);
  clip->name.Assign(name);
  // The extension includes its dot: a range named "Scene" of a ".mp4" file becomes "Scene.mp4".
  clip->name.Append(extension);
  // Another range with the same effects shows other frames, so it must not share the file clip's
  // id with effects.
  if (clip->GetEffectChain().IsActive()) clip->SetCacheIdWithEffects(AllocVideoCacheId());
  project.AddClip(clip);
  return clip;
}

}  // namespace

// Returns 0 when done, 1 when cancelled, and 2 when the line that should open the folders or clips
// section is not there. Files and ranges that cannot be used are passed over.
int32_t ImportOldProjectClips(LProject& project, LProgressSink& progress, const LClipImportSource& source) {
  if (source.version >= 7) return ImportProjectClips(project, progress, source);
  LProjectLineReader reader(source.text, source.length);
  LProjectLoadServices& services = GetProjectLoadServices();
  LImportHandleMap handles;
  LParamMap map;
  char16_t base[kMaxPath] = {};
  if (source.path) GetFolderOfPath(base, source.path);
  reader.ReadLine();  // the version
  reader.ReadLine();  // "hindex"
  // Version 6 has one more section ahead of the folders; its lines are skipped.
  if (source.version == 6) {
    const char* line = reader.ReadLine().c_str();
    if (!StartsWith(line, "filefolders=")) return 2;
    reader.SkipLines(ParseCountLine(line, "filefolders="));
  }
  const char* foldersLine = reader.ReadLine().c_str();
  if (!StartsWith(foldersLine, "folders=")) return 2;
  const uint32_t folders = ParseCountLine(foldersLine, "folders=");
  LProjectState& state = *project.GetCurrentState();
  // Collected so that parents can be resolved in a second pass, because a folder's line may come
  // before its parent's.
  LArray<LFolder*> added;
  for (uint32_t i = 0; i < folders && !reader.AtEnd(); ++i) {
    const char* line = reader.ReadLine().c_str();
    LFolder* folder = state.AddFolder(false);
    if (!folder) continue;
    // ReadRecord puts the file's handle into the folder, so the new one is saved first, mapped
    // from the file's, and then put back.
    const LHandle made = folder->handle;
    folder->ReadRecord(line);
    handles.Set(folder->handle, made);
    folder->handle = made;
    AppendToArray(added, folder);
  }
  // Parents named by the file's handles: the imported ones, else the root.
  for (uint64_t i = 0; i < added.used; ++i) added[i]->parent = handles.Find(added[i]->parent);

  if (progress.IsCancelled()) return 1;
  progress.SetText(u"Loading files...", 0);
  LParamMap header;
  header.Parse(reader.ReadLine().c_str());
  const int64_t files = RecordInt64(header, "files", 0);
  // The header line carries both the number of files and the flag saying whether their paths are
  // relative to the project's folder.
  const bool relative = header.Get("relativepath", "")[0] == '1';
  for (int64_t i = 0; i < files && !reader.AtEnd(); ++i) {
    if (progress.IsCancelled()) return 1;
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    char16_t stored[kMaxPath], path[kMaxPath];
    map.GetTextUtf8AsWide("path", u"", stored);
    const LHandle old = RecordHandle(map, "h");
    LStringW described;
    // Starts as the stored path; OldFileLineKind may shorten it by the prefix that names the kind.
    // The path is resolved from this text, while a failure is reported with the stored one.
    described.Assign(stored);
    const int32_t type = OldFileLineKind(map, &described);
    if (type == 0) {
      services.RecordFailedClipFile(stored, u"Unrecognised clip type");
      continue;
    }
    ResolveStoredPath(base, relative, described.c_str() ? described.c_str() : u"", path);
    if (type == kClipVideo) {
      // The sound clip of the same file, imported with its video, stands for it.
      char16_t name[kMaxPath];
      GetPathNamePart(path, name);
      LClip* sound = nullptr;
      for (LClip* c = state.clips; c && !sound; c = c->next)
        if (c->GetType() == kClipAudio && c->name.c_str() && SameTextNoCase(c->name.c_str(), name)) sound = c;
      if (sound) {
        // Its video half, which the import of the sound made.
        handles.Set(old, sound->GetLinkedClip() ? sound->GetLinkedClip() : sound->GetHandle() + 1);
        continue;
      }
    }
    // The handle is chosen before the import and passed in the request, so the mapping is already
    // known. If the import fails, the lookup by this handle finds no clip and the ranges of that
    // file are skipped below.
    const LHandle fresh = NewHandle();
    handles.Set(old, fresh);
    LMediaImportRequest request;
    request.project = &project;
    request.applicationContext = source.applicationContext;
    request.ownerWindow = source.ownerWindow;
    CopyMaxPathW(request.filePath, path);
    request.clipHandle = fresh;
    request.folderHandle = handles.Find(RecordHandle(map, "folder"));
    // Only a cancel ends the loop; after any other result the next file is tried.
    if (services.ImportMediaFile(progress, request) == 1) return 1;
  }

  const char* clipsLine = reader.ReadLine().c_str();
  if (!StartsWith(clipsLine, "clips=")) return 2;
  const uint32_t clips = ParseCountLine(clipsLine, "clips=");
  for (uint32_t i = 0; i < clips && !reader.AtEnd(); ++i) {
    if (progress.IsCancelled()) return 1;
    map.Clear();
    map.Parse(reader.ReadLine().c_str());
    LClip* file = project.FindMediaClip(handles.Find(RecordHandle(map, "hfile")));
    if (!file) continue;
    LHandle folder = handles.Find(RecordHandle(map, "hfolder"));
    // A folder that was not imported falls back to the one the file's clip is in.
    if (folder == 0) folder = file->folder;
    char16_t name[kMaxPath];
    map.GetTextUtf8AsWide("name", u"", name);
    const int64_t in = RecordInt64(map, "in", 0), out = RecordInt64(map, "out", 0);
    // No second clip is made for a range without an end or one that covers the whole file. For a
    // file of length 900, in 0 and out 900 is skipped, while in 100 and out 900 gets a clip.
    if (out == 0 || (in == 0 && out == file->GetLength())) continue;
    LClip* range = MakeRangeClip(project, *file, folder, in, out, name);
    LClip* linked = file->GetLinkedClip() ? project.FindMediaClip(file->GetLinkedClip()) : nullptr;
    if (!range || !linked) continue;
    // The other half of a linked pair is cut to the same in and out, and the two new clips are
    // then linked to each other rather than to the full-length ones.
    if (LClip* other = MakeRangeClip(project, *linked, linked->folder, in, out, name)) {
      range->SetLinkedClip(other->GetHandle());
      other->SetLinkedClip(range->GetHandle());
    }
  }
  return 0;
}
