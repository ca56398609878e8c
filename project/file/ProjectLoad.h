// The working state of one project load, shared by the files of the
// reader: the line reader, the handle indexes that stand in for walks
// through whole lists, and the bounds the reader holds loaded values to.
// Only the reader's own files include this.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/formats/ParamMap.h"
#include "project/clips/TimeMath.h"
#include "project/file/HandleIndex.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectLineReader.h"

class LClip;
struct LMediaImportRequest;
class LEffectChain;
class LProjectLoadServices;
class LProjectState;
class LSequence;
class LTrack;
class LTrackClip;
class LTransition;

// Handles above this are refused: the counter must be able to go on from
// every loaded handle.
inline constexpr int64_t kMaxLoadedHandle = int64_t{1} << 62;
// Times (milliseconds) are held to about 139 years, so sums of a position
// and a duration cannot overflow; the bound the clip records read with.
inline constexpr int64_t kMaxLoadedTime = kMaxClipTime;

class LProjectLoad {
 public:
  LProjectLoad(LProject& project, LProgressSink& progress, LProjectLoadContext& context, LArray<uint16_t>& staleIds);

  int32_t Run();

  // The clip section (ClipLineReader.cpp): 1 when cancelled, else 0.
  int32_t ReadClips();
  // A file clip line whose media file is missing: the clip is made bare from
  // its record, keeps the path and is listed in the context's missing media.
  void KeepMissingMediaClip(int32_t type, LHandle handle, const char16_t* path);

  // Index upkeep.
  // Enters the top-level clips added since the last call (the import's too).
  void IndexNewClips();
  LClip* FindMedia(LHandle handle) const;
  // A top-level clip, else a track clip.
  LClip* FindAnyClip(LHandle handle) const;
  // Adds a clip made here at the end of the clip list and enters it.
  void AddClip(LClip* clip);
  void RemoveMedia(LHandle handle);
  // The clip reads a record; a handle the record gives that is invalid or
  // taken by another clip is refused (the old one stays), and the index
  // follows a handle that changed. Loaded times are bounded.
  void ReadInto(LClip& clip, const LParamMap& record);
  // A handle of the file: valid when not 0 and not above the bound; the
  // counter is raised over every valid one at the end of the load.
  bool NoteHandle(LHandle handle);
  bool Cancelled() const;
  // True, with the error shown naming the section, when an allocation
  // failed since the load began.
  bool MemoryRanOut(const char16_t* section);

  LProject& project;
  LProgressSink& progress;
  LProjectLoadContext& context;
  LArray<uint16_t>& staleIds;
  LProjectLoadServices& services;
  LProjectState& state;
  LProjectLineReader reader;
  LParamMap map;

  LHandleIndex media;            // top-level clips
  LHandleIndex pathless;         // clip lines without a path
  LHandleIndex renamedSounds;    // clips renamed after a replaced media file
  LHandleIndex missingClips;     // clips whose media file is missing
  LHandleIndex tracks;           // LTrack*
  LHandleIndex trackSequences;   // track handle -> LSequence*
  LHandleIndex trackClips;       // LTrackClip*
  LHandleIndex clipTracks;       // track clip handle -> LTrack*
  LHandleIndex clipSequences;    // track clip handle -> LSequence*
  LHandleIndex transitions;      // LTransition*
  LClip* tail = nullptr;         // the last top-level clip entered
  LHandle highestHandle = 0;
  int32_t failuresAtStart = 0;   // the allocation failure count when the load began

 private:
  int32_t ReadHeaderAndFolders();
  int32_t ReadTracks();
  int32_t ReadTrackClips();
  void DropDanglingLinks();
  int32_t ReadSubtitles();
  int32_t ReadTransitions(LArray<LTransition*>& pending, LArray<LTrack*>& pendingTracks);
  int32_t ReadEffectChains();
  void AttachTransitions(LArray<LTransition*>& pending, LArray<LTrack*>& pendingTracks);
  void ApplyChain(LClip& clip, LEffectChain& chain);
  void RepairOverlaps();
  int32_t ReadGroups();
  int32_t ReadBookmarks();
  int32_t ReadTail();
};

// Bounds a clip's loaded in, out, length (and a track clip's position).
void BoundLoadedTimes(LClip& clip);
// The text after the last "/" or "\" (at most 259 characters); empty for a
// bare drive ("C:").
void GetPathNamePart(const char16_t* path, char16_t* out);
// The path a clip line's stored path names: with relative paths resolved
// against the project folder; an empty path stays empty (it names no file,
// not the folder).
void ResolveStoredPath(const char16_t* folder, bool relative, const char16_t* stored, char16_t* out);
// A media import request of a project load: the project and the context's
// application and owner window, the path and the three handles.
void FillImportRequest(LMediaImportRequest& request, LProject& project, const LProjectLoadContext& context,
                       const char16_t* path, LHandle clip, LHandle linked, LHandle folder);
