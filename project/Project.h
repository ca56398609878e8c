// LProject: one open project document. Its content lives in states kept in
// an undo list: every recorded edit pushes a copy of the current state
// labelled with the edit's name and then changes that copy; Undo and Redo
// move along the list. The project also finds its objects by handle, path,
// name and containment, keeps the bin folders, and adds, names and removes
// clips. Operations work on the current state, or on the default state when
// there is none; lookups that find no sequence answer the default sequence.
//
// Undo snapshots copy the media clips and the sequences' own fields, while
// the clips on the tracks are shared between states until an edit changes a
// track (see LTrack::GetClips): a lookup that hands out something changeable
// gives its track its own copy first, and reading through const objects
// never copies.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/ClipRefList.h"
#include "project/HandleList.h"
#include "project/Handles.h"
#include "project/ProjectState.h"
#include "project/sequence/Sequence.h"

class LAudioInfo;
class LClip;
class LExportConfig;
class LFolder;
class LTrack;
class LTrackClip;
class LTransition;

// The undo list keeps at most this many states.
inline constexpr int64_t kUndoDepth = 96;

// A clip waiting for the main window's follow-up question (not owned).
struct LPendingClip {
  LPendingClip* next = nullptr;
  LClip* clip = nullptr;
};

class LProject {
 public:
  // One state with the four root folders and "Sequence 1" as the current
  // sequence; also makes the default sequence and state, and registers the
  // project lookups that clips and sequences ask (ProjectLookups.h).
  LProject();
  LProject(const LProject&) = delete;
  LProject& operator=(const LProject&) = delete;
  ~LProject();

  // The document.
  // A new empty document: one state, the root folders and one sequence.
  void Reset();
  // An empty document without folders or sequences (before a load).
  void ClearAll();
  // Replaces this project's content by a copy of source's current state
  // (the same handles); with withExport also its export configuration, file
  // properties and cover copy. The undo list, index and modified flag stay.
  void CopyFrom(const LProject& source, bool withExport);
  // Appends source's clips, sequences and user folders with new handles and
  // makes source's current sequence (under its new handle) current.
  void MergeFrom(const LProject& source);

  // States and undo.
  // A new state, not yet listed, copied from the current one.
  LProjectState* CreateUndoState(const char16_t* label);
  // Drops the redo states, appends the state, keeps at most kUndoDepth
  // states and makes it current; null does nothing.
  void PushUndoState(LProjectState* state);
  // Move one state back or forward; false when there is none. The aspect
  // and flag go to the refreshes registered with SetProjectRefreshHook.
  bool Undo(int32_t aspectWidth, int32_t aspectHeight, bool renewIds);
  bool Redo(int32_t aspectWidth, int32_t aspectHeight, bool renewIds);
  // Destroys the states after the current one.
  void TrimRedoStates();
  // Destroys the oldest states while more than kUndoDepth are kept.
  void TrimUndoList();
  int64_t CountStates() const;
  int64_t GetCurrentIndex() const { return currentIndex; }
  // The label of the edit Undo would take back (null at index 0) and of the
  // one Redo would make again (null at the last state).
  const char16_t* GetUndoLabel() const;
  const char16_t* GetRedoLabel() const;
  LProjectState* GetCurrentState() { return currentState ? currentState : &defaultState; }
  const LProjectState* GetCurrentState() const { return currentState ? currentState : &defaultState; }
  // The current state's clip list, for walking and for direct insertion.
  LClip*& GetCurrentClipList();
  // Sets the display name: null gives "Untitled", a ".kqj" path its file
  // name without extension, other text is taken as it is.
  void SetProjectName(const char16_t* text);

  // File properties, export configuration, render cache.
  // Replaces the current state's file properties; a picture named by
  // "IMAGE" is copied to a new temporary file, the previous copy deleted.
  void SetFileProperties(const LStringMap& properties);
  // Copies the configuration into the project's own (made when missing).
  void SetExportConfig(const LExportConfig& config);
  LExportConfig* GetExportConfig() const { return exportConfig; }
  int32_t GetOutputResizeType() const;
  void SetOutputResizeType(int32_t type);
  int64_t GetCacheId() const { return cacheId; }
  // Sets the bit of every video cache id that the states within depth of
  // the current one use (depth 0: the current state only) in a bitmap of
  // 8192 bytes.
  void MarkCacheIdsInUse(uint8_t* bitmap, int64_t depth) const;

  // The queue of clips for the main window's follow-up question.
  bool QueuePendingClip(LClip* clip);
  LClip* TakePendingClip();  // the oldest, or null

  // Lookups by handle (0 finds nothing). Clips found on tracks may be
  // changed: their track gets its own copy first.
  // A top-level clip, or a track clip of a sequence walked after it.
  LClip* FindClip(LHandle handle);
  LClip* LookupClip(LHandle handle) { return FindClip(handle); }
  LClip* FindMediaClip(LHandle handle) const;  // top-level clips only
  LTrackClip* FindTrackClip(LHandle handle);
  // The top-level clip with the handle, of any type (check the type before
  // using it as a sequence); the default sequence when none.
  LClip* FindSequence(LHandle handle) const;
  // The current sequence; the default sequence when the current sequence
  // handle names no sequence.
  LSequence* GetCurrentSequence() const;
  LTrack* FindTrack(LHandle handle) const;
  LTransition* FindTransition(LHandle handle);
  LFolder* FindFolder(LHandle handle) const;

  // Containment.
  LSequence* FindSequenceOfTrackClip(LHandle handle) const;
  LSequence* FindSequenceOfClip(const LClip* clip) const;  // track clips only
  LSequence* FindSequenceOfTrack(LHandle handle) const;
  LTrack* FindTrackOfClip(const LClip* clip) const;        // track clips only
  // Appends every sequence that shows the clip on a track.
  void CollectSequencesUsing(const LClip* clip, LClipRefList& sequences) const;
  // Puts the handles of the track clips showing the clip at the list's front.
  void CollectTrackClipsOf(const LClip* clip, LHandleItem*& list) const;
  // Whether a track clip shows the clip or is its linked clip.
  bool IsClipOnTimeline(const LClip* clip) const;
  // Whether sequence q shows sequence p on a video track, at any depth.
  bool SequenceContains(LHandle p, LHandle q) const;

  // Lists of clips.
  void CollectSequenceHandles(LHandleItem*& list) const;  // appended in order
  // File clips with exactly this path: pushed at the front / appended.
  void CollectClipsByPath(const char16_t* path, LHandleItem*& list) const;
  void FindClipsByPath(const char16_t* path, LHandleArray& handles) const;
  // Top-level clips of the folder (non-zero), pushed at the front.
  void CollectClipsInFolder(LHandle folderHandle, LHandleItem*& list) const;
  // Move the clips the handles name from the handles to the clip list: top-
  // level clips and track clips / top-level clips only / from an array.
  void ResolveHandles(LHandleItem*& handles, LClipRefList& clips);
  void ResolveMediaHandles(LHandleItem*& handles, LClipRefList& clips) const;
  void ResolveHandleArray(LHandleArray& handles, LClipRefList& clips) const;
  // For each top-level clip named in the array (taken out): its linked clip;
  // or the clip (named itself or by its linked clip) and then its linked clip.
  void CollectLinkedClips(LHandleArray& handles, LClipRefList& clips) const;
  void CollectClipsWithLinked(LHandleArray& handles, LClipRefList& clips) const;

  // Names and folders.
  // The first top-level clip of the name in the folder (anywhere for 0); 0
  // when none.
  LHandle FindClipByName(const char16_t* clipName, LHandle folderHandle) const;
  // The first top-level folder of the clip type's folder kind; 0 when none.
  LHandle FindRootFolder(int32_t clipType) const;
  bool HasSequencesRootFolder() const;
  LHandle FindSubClipsFolder() const;  // "SubClips" in any letter case
  // Clips (not linked audio) and child folders in the folder.
  int64_t CountFolderItems(LHandle folderHandle) const;
  bool IsFolderEmpty(LHandle folderHandle) const;
  bool HasOnlySequences() const;
  void SetCurrentSequence(LHandle handle) { GetCurrentState()->currentSequence = handle; }
  // Makes the first sequence current; false (and 0) when there is none.
  bool SelectFirstSequence();

  // Bin folders.
  // The root folder of the clip type's kind, made at the head; its handle,
  // or 0 for another kind, at the folder limit or out of memory.
  LHandle CreateRootFolder(int32_t clipType);
  // Unlinks and frees the folder (clips and child folders keep naming it).
  void RemoveFolder(LHandle folderHandle);
  // Keeps *folder when it suits the clip type, else the type's root folder.
  void ResolveClipFolder(LHandle* folder, int32_t clipType) const;

  // Adding, naming and removing clips.
  // Links the clip at the tail; null and handle 0 are ignored.
  void AddClip(LClip* clip);
  // A new empty sequence "Sequence N" in the Sequences folder, made current;
  // null when memory runs out.
  LSequence* AddNewSequence();
  // Destroys the top-level clip or track clip; true when it removed one.
  bool DeleteClip(LHandle handle);
  void DeleteMediaClip(LHandle handle);
  // Destroys every top-level clip named in the array (emptied as it goes).
  void DeleteClips(LHandleArray& handles);
  // A name no top-level clip of the folder carries, from a path or name;
  // true when it differs from the input's own name.
  bool MakeUniqueClipName(const char16_t* input, LStringW* output, LHandle folderHandle) const;
  void SetFileStatusOfPath(const char16_t* path, int32_t status);
  void MarkClipsWithAudioFound(const LAudioInfo& info);
  // True when a top-level clip took the record; otherwise the track clips
  // made from the handle take it and the result is false.
  bool SetClipAudioInfo(LHandle handle, const LAudioInfo& info);
  // Pulls out and in inside the length.
  static void FitClipRange(LClip& clip);

  // Project-wide refreshes (ProjectRefresh.cpp, ProjectCacheJobs.cpp,
  // ProjectSpeed.cpp).
  // After Undo or Redo: the ids whose frames are no longer valid are
  // renewed (one new id per old id); sequences whose output aspect differs
  // from w : h take it, their full-size id renewed (or 0 without renew).
  void RenewCacheIds(int32_t aspectWidth, int32_t aspectHeight, bool renew);
  // Each named clip (taken out of the array) whose pictures are decoded into
  // the cache gets a no-effects id, shared with another clip of its file.
  void ShareSourceCacheIds(LHandleArray& handles);
  // After an edit of the clip: every track clip showing it (and its
  // transitions) and every sequence showing those, at any depth, renew
  // their ids; the sequence s keeps a full-size id.
  void RenewUserCacheIds(int32_t aspectWidth, int32_t aspectHeight, const LClip& clip, LHandle s);
  // The same, the track clips first taking the no-effects id.
  void RenewUserCacheIdsWithSource(int32_t aspectWidth, int32_t aspectHeight, const LClip& clip, LHandle s,
                                   uint16_t noEffectsId);
  // Every sequence showing the clip (or sequence), at any depth, renews its
  // own ids; the track clips showing those sequences take their new
  // no-effects ids.
  void InvalidateClipUsers(int32_t aspectWidth, int32_t aspectHeight, const LClip& clip, LHandle s);
  // Marks modified every track clip showing the sequence, and those showing
  // the sequences holding them, up to the top.
  void MarkSequenceUsersModified(LHandle sequenceHandle);
  // The sequence's length is recomputed and the track clips showing it are
  // fitted into it.
  void RefreshSequence(LHandle sequenceHandle);
  void RefreshAllSequences();
  // Hands the video cache its next job: a sequence's, else a media clip's
  // (only the clip carrying id when id is not 0). False when nothing is left.
  bool QueueNextCacheJob(const LCacheJobOptions& options, bool fullSize, uint16_t id);
  // Changes the clip's speed (negative plays backwards; reverse tells the
  // direction it played before), with its linked clip, and moves the clips
  // after a track clip. False for speed 0 or a clip whose partner or source
  // is gone.
  bool SetClipSpeed(LClip& clip, double speed, bool keepPitch, bool reverse);

  // Fields, in order.
  LProject* next = nullptr;              // the main window's project list
  char16_t autosavePath[kMaxPath] = {};  // <user data>/autosave.kqj
  LProjectState* undoList = nullptr;     // owned, oldest first
  LProjectState* currentState = nullptr;
  int64_t undoDepth = kUndoDepth;
  int64_t currentIndex = 0;
  char16_t projectPath[kMaxPath] = {};   // empty when never saved
  bool modified = false;
  // Held by value, so that lookups never find them missing.
  mutable LSequence defaultSequence;
  LProjectState defaultState;
  LExportConfig* exportConfig = nullptr;  // owned; null until set or needed
  bool wizardUsed = false;               // "wizardused"
  int64_t cacheId = 0;                   // "cacheid": the render cache folder's name
  char16_t cacheFolder[kMaxPath] = {};
  uint8_t multicamHintCount = 0;         // the hint is offered while below 3
  uint64_t textSizeHint = 0;             // expected size of the project text
  bool scratch = false;                  // a dialog's private working copy
  LPendingClip* pendingClips = nullptr;  // oldest first

 private:
  // Sets the current state from the index (null past the end).
  void ResolveCurrentState();
  void FreeUndoList();
  void FreePendingClips();
  LSequence* FindTopLevelSequence(LHandle handle) const;
  // The track clips showing one of the originals take the status.
  void SetFileStatusOfTrackClips(const LHandleItem* originals, int32_t status);
};

// Called after Undo and Redo with their arguments, for the project-wide
// refreshes (sequence lengths, video cache ids) that need subsystems above
// this one; null removes it.
using LProjectRefreshHook = void (*)(LProject& project, int32_t aspectWidth, int32_t aspectHeight, bool renewIds);
void SetProjectRefreshHook(LProjectRefreshHook hook);
