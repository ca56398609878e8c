// LSequence: a timeline (clip type 6) holding its tracks with their track
// clips and transitions, the multicam switch points, the clip groups, the
// selection and a few view and output settings, with the sequence part of
// its record. A sequence
// is itself a clip of the project and may be placed on another sequence's
// tracks, but never, directly or through other sequences, on its own.
#pragma once

#include <cstdint>

#include "base/Array.h"
#include "project/ClipRefList.h"
#include "project/HandleList.h"
#include "project/clips/Clip.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/MulticamPoint.h"
#include "project/sequence/TimeRangeList.h"
#include "project/sequence/Track.h"

struct LNestingPath;

// A visible time range of the sequence window.
struct LViewRange {
  int64_t start = 0;
  int64_t end = 1;
};

class LSequence : public LClip {
 public:
  // An audio track and then a video track, each numbered 1.
  LSequence();
  // The same handles throughout (an undo snapshot); the resize type starts
  // at 0. The tracks share their clips with the original's until either
  // changes them. An element that cannot be allocated is reported and left
  // out.
  LSequence(const LSequence& other);
  ~LSequence() override;

  // Virtual operations of LClip that a sequence answers itself.
  // True when any track clip of any track refers to a or b.
  bool RefersToClip(const LProject* project, LHandle a, LHandle b) const override;
  // The mix in the format most of its sound has (LSequence::CreateAudioSourceWithFormat).
  LAudioSourceRef CreateAudioSource(LProject* project) override;
  void SetAudioInfo(const LAudioInfo& info) override { audioInfo = info; }
  LClip* Clone() const override;
  // A clone with fresh handles for the sequence, its tracks, track clips and
  // transitions (the clip groups name the new clips), and an empty selection.
  LClip* Duplicate() const override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  // Expects a sequence just constructed: its default tracks are removed, as
  // the saved tracks are added from their own records afterwards.
  void ReadParams(const LParamMap& map) override;
  void MarkModified() override;
  // The stored position when before out - in, else a whole second near the
  // middle of the video content.
  int64_t GetThumbnailTime() const override;
  // 30 frames a second whenever there is a video track; 0 without one.
  int32_t GetFrameRate(double* rate, double* scale) const override;
  void CountTracksForVideoCache(bool* holdsClip, int32_t* videoTracks) const override;

  // Tracks (kind 1 video, 2 audio, 0 any).
  const LTrack* GetTracks() const { return tracks; }
  LTrack* GetTracks() { return tracks; }
  // Appends a track named "Video Track N" or "Audio Track N", N one above
  // the highest number such names carry; its handle, or 0 when it cannot be
  // made.
  LHandle AddTrack(int32_t kind);
  const LTrack* FindTrack(LHandle trackHandle) const;
  LTrack* FindTrack(LHandle trackHandle);
  // Removes and destroys the track; it is no longer current or hidden.
  void RemoveTrack(LHandle trackHandle);
  // The index-th track of the kind (from 0); when there is none, with create
  // and a kind, a new track of that kind. 0 when none.
  LHandle GetTrackAt(int64_t index, int32_t kind, bool create);
  // How many tracks of the kind stand before the track; -1 when no track
  // has the handle.
  int64_t GetTrackIndex(LHandle trackHandle, int32_t kind) const;
  int64_t CountTracks(int32_t kind) const;
  // Append the handles of the video (audio) tracks in order.
  void CollectVideoTrackHandles(LHandleItem*& list) const;
  void CollectAudioTrackHandles(LHandleItem*& list) const;
  // Moves the track by delta places among the tracks of its kind; true when
  // it moved.
  bool MoveTrack(LHandle trackHandle, int64_t delta);
  // True when every track is locked (also with no tracks).
  bool AllTracksLocked() const;
  bool AnyTrackLocked() const;

  // Track clips.
  // The track clip with the handle in any track, with its track and the clip
  // before it on that track; null for 0. The non-const form gives the
  // track its own copy of shared clips first (see LTrack::GetClips).
  const LTrackClip* FindTrackClip(LHandle clipHandle, const LTrack** track = nullptr,
                                  const LTrackClip** previous = nullptr) const;
  LTrackClip* FindTrackClip(LHandle clipHandle, LTrack** track = nullptr, LTrackClip** previous = nullptr);
  // Handle of the track that holds the clip, or 0.
  LHandle FindTrackOfClip(LHandle clipHandle) const;
  // The first track clip showing the original clip; null for 0.
  const LTrackClip* FindTrackClipOfOriginal(LHandle originalHandle) const;
  LTrackClip* FindTrackClipOfOriginal(LHandle originalHandle);
  // Every track clip showing the original: handles put at the front of the
  // list (returns 0), handles appended to the array, or the clips appended.
  int32_t CollectTrackClipsOf(LHandle originalHandle, LHandleItem*& list) const;
  void CollectTrackClipHandlesOf(LHandle originalHandle, LHandleArray& handles) const;
  void CollectTrackClipObjectsOf(LHandle originalHandle, LClipRefList& clips);
  // Moves from the handle list to the clip list every track clip it names,
  // in track and clip order; stops when the handle list is empty.
  void TakeTrackClipsByHandles(LHandleItem*& handles, LClipRefList& clips);
  int64_t CountTrackClips() const;
  int64_t CountTrackClipsOfKind(int32_t kind) const;
  // Every track clip showing the original takes the audio record; true
  // when any did.
  bool GiveAudioDataToClipsOf(LHandle originalHandle, const LAudioInfo& info);
  // Whether a clip of the type is shown, directly or inside nested sequences.
  bool UsesClipType(const LProject* project, int32_t type) const;
  // True when no track holds a clip.
  bool IsEmpty() const;

  // Placing clips. Each refuses a clip that would put the sequence inside
  // itself, and ends with the length update.
  // A new track clip of source at position on the track: its handle, or 0.
  LHandle AddClipToTrack(const LProject* project, LClip& source, LHandle trackHandle, int64_t position);
  // Puts an existing track clip on the track; false (the clip stays the
  // caller's) when no track has the handle or the clip is refused.
  bool InsertTrackClip(const LProject* project, LTrackClip* clip, LHandle trackHandle);
  // Removes and destroys the track clip and the transition after it; false
  // when no track holds it.
  bool RemoveTrackClip(LHandle clipHandle);
  // Whether clips of source may be placed here: not the sequence itself,
  // nor a clip that shows it through nested sequences.
  bool CanHoldClipOf(const LProject* project, const LClip& source) const;
  // The length becomes the end of the last clip; with adjust the in and out
  // points follow it. Returns the length.
  int64_t UpdateLength(bool adjust);

  // Moves and gaps.
  // After the clip moved by delta: its group members on other tracks, or
  // else its linked partner, move by delta too (once each: moved collects
  // the handles of what has moved).
  void MoveLinkedClips(LTrackClip& clip, int64_t delta, LHandleItem*& moved);
  // Clips of the track starting after start move earlier by end - start,
  // with what goes with them.
  void CloseGapOnTrack(LTrack& track, int64_t start, int64_t end);
  // Removes the part of [start, end) that is free on every track; returns
  // the new length.
  int64_t CloseGap(int64_t start, int64_t end);
  // The gaps between the clips of all tracks (excluded clips count as gaps),
  // including the one before the first clip and the one up to out - in.
  void ComputeGaps(LTimeRangeList& gaps, const LHandleItem* excluded) const;
  // The times the timeline snaps to (unsorted, with repeats).
  void CollectSnapPoints(LArray<int64_t>& times, const LHandleItem* excluded) const;

  // Clip groups (a new group goes to the front).
  const LClipGroup* GetClipGroups() const { return clipGroups; }
  // Takes the group; null does nothing.
  void AddClipGroup(LClipGroup* group);
  LClipGroup* FindClipGroupOf(LHandle clipHandle) const;
  void RemoveClipGroupsOf(LHandle clipHandle);

  // Selection (track clip handles, most recent first).
  // Puts the clip in front (once) and makes its track current.
  void SelectClip(LHandle clipHandle);
  void SetSingleSelection(LHandle clipHandle);
  void SelectAll();
  void ClearSelection() { FreeHandleList(selection); }
  // Selects the clip with its group or linked partner.
  void AddToSelectionWithLinked(const LProject* project, LHandle clipHandle);
  void RemoveFromSelectionWithLinked(const LProject* project, LHandle clipHandle);
  LHandle GetFirstSelected() const { return selection ? selection->handle : 0; }
  LHandle GetTrackOfFirstSelected() const { return FindTrackOfClip(GetFirstSelected()); }
  // The selected clips in track and clip order, each once.
  void GetSelectedTrackClips(LClipRefList& clips);
  bool AnySelectedOnLockedTrack() const;

  // Multicam points (kept by position).
  // A new point hiding a copy of the list; its handle, or 0.
  LHandle AddMulticamPoint(int64_t position, const LHandleItem* hiddenTracks);
  // Whether a point fits at the time, clear of the others' transitions.
  bool CanAddMulticamPointAt(int64_t time) const;
  bool CanMoveMulticamPoint(LHandle pointHandle, int64_t time) const;
  bool MoveMulticamPoint(LHandle pointHandle, int64_t time);
  // The point in force at the time (its transition counts from its start); 0
  // before the first.
  LHandle GetMulticamPointAt(int64_t time) const;
  void ToggleHiddenTrack(LHandle pointHandle, LHandle trackHandle);
  // The tracks whose "multicaminit" flag is set, in order (the list is
  // emptied first).
  void GetMulticamInitTracks(LHandleItem*& list) const;

  // Video cache ids: sets the bit of the with-effects id of every clip and
  // transition of the video tracks and of the sequence's own three ids.
  void MarkUsedCacheIds(uint8_t* bitmap) const;

  // Sound.
  LAudioSourceRef CreateAudioSourceWithFormat(LProject* project, int32_t mode, int32_t sampleRate, int32_t channels);
  // The sample rate and channel count that more than 80 % of the playing
  // time of the sound clips uses, and the largest channel count.
  void GetPredominantAudioFormat(int32_t* sampleRate, uint8_t* channels, uint8_t* largestChannels) const;

  // Sets a view range when end - start is above 0 (which: the first one).
  void SetViewRange(int64_t start, int64_t end, bool which);

  // RefersToClip within a walk through nested sequences.
  bool RefersToClipWithin(const LProject* project, LHandle a, LHandle b, const LNestingPath* path) const;

  // Fields, in order.
  LTrack* tracks = nullptr;                  // owned, in display order
  LMulticamPoint* multicamPoints = nullptr;  // owned, by position
  bool multicamEnabled = false;              // "mcenabled"
  bool subtitlesEnabled = true;
  bool temporary = false;                    // made to save or export one bin clip
  LClipGroup* clipGroups = nullptr;          // owned, newest first
  LHandleItem* selection = nullptr;          // track clip handles, most recent first
  LHandle currentTrack = 0;
  LViewRange viewRanges[2];
  bool contentChanged = false;
  uint16_t hdCacheId = 0;   // "vchhd": video cache id of full-size frames
  int32_t aspectNum = 0;    // "arcn"
  int32_t aspectDen = 0;    // "arcd"
  int32_t resizeType = 0;   // "restype"

 private:
  // The point with the handle, and the half of its transition.
  const LMulticamPoint* FindMulticamPoint(LHandle pointHandle) const;
};
