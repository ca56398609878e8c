// LSequence: a timeline (clip type 6) holding its tracks with their track
// clips and transitions, the multicam switch points, the clip groups, the
// selection and a few view and output settings, with the sequence part of
// its record. A sequence
// is itself a clip of the project and may be placed on another sequence's
// tracks, but never, directly or through other sequences, on its own.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "project/ClipRefList.h"
#include "project/HandleList.h"
#include "project/clips/Clip.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/MulticamPoint.h"
#include "project/sequence/TimeRangeList.h"
#include "project/sequence/Track.h"
#include "project/subtitles/SubtitleTrack.h"

struct LNestingPath;
class LSubtitleClip;
struct LRenderOutput;
struct LRenderSettings;
class LHandleMap;

// Old video cache id -> new id while a copied sequence takes its own ids.
class LCacheIdRemap {
 public:
  // The new id of old (allocated on first use; *fresh tells); old when no
  // new id can be had.
  uint16_t Map(uint16_t old, bool* fresh);

 private:
  LArray<uint16_t> table_;  // 65536 entries once used; 0 unmapped
};

// The size background cache jobs render at.
struct LCacheJobOptions {
  int32_t width = 0;
  int32_t height = 0;
  bool useTargetSize = false;
};
struct LSubtitleStream;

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
  // A track read from its record, appended at the end; 0 (nothing added)
  // when the record names no kind.
  LHandle AddTrackFromRecord(const char* text);
  // Whether the track can move down (a later track of its kind exists) or
  // up (it is not the first of its kind); false for an unknown track.
  bool CanMoveTrack(LHandle trackHandle, bool down) const;
  // Destroys the track; its clips' partners lose their links and the clips
  // leave the groups and the selection. False for an unknown track.
  bool DeleteTrack(LHandle trackHandle);
  // Destroys unlocked tracks without clips, keeping one video track and one
  // other track at least; true when any went.
  bool RemoveEmptyTracks();
  // The tracks in list order (appended), by kind or all.
  void GetTrackArraysByKind(LArray<LTrack*>& video, LArray<LTrack*>& audio);
  void GetTrackArray(LArray<LTrack*>& all);
  // Moves every clip by delta; an earlier move stops where the earliest
  // clip reaches 0. True.
  bool ShiftAllClips(int64_t delta);
  // Moves the track's clips starting at or after time by delta, with their
  // linked partners.
  void ShiftClipsFrom(LHandle trackHandle, int64_t time, int64_t delta);
  // Moves the unlocked ones of the track and the tracks of its clips'
  // partners by delta; when a clip would start before 0 every unlocked track
  // moves later to make up. False for an unknown track or a missing partner.
  bool ShiftTrackGroup(LHandle trackHandle, int64_t delta);
  // Some clip of a track of the kind lies strictly around the time.
  bool HasClipAtTimeOnKind(int64_t time, int32_t kind) const;
  // Clips lie strictly around the time, all of them on locked tracks.
  bool IsTimeOnlyOnLockedTracks(int64_t time) const;
  // Some listed track clip could be cut at the time.
  bool CanSplitAny(const LHandleItem* handles, int64_t time) const;
  // The original clip handles of all track clips, once each (the list is
  // emptied first).
  void CollectOriginalHandles(LHandleItem*& list) const;
  // Linked sound clips starting between video frames (and the clips
  // continuing them) move to the next frame boundary on a new audio track
  // each. Nothing at 1000 frames per second or more.
  void AlignLinkedAudioToFrames(double frameRate);

  // Cutting clips. A linked partner is cut at the same time and the two
  // right parts are linked; transitions around the cut are narrowed to fit.
  // False when the time is not strictly inside the clip (and its partner).
  bool SplitClipAt(LHandle clipHandle, int64_t time);
  // Cuts the clip at the ascending offsets from its position that lie
  // clear of its transitions; true when any cut was made.
  bool SplitClipAtTimes(LHandle clipHandle, const LArray<int64_t>& offsets);
  // Cuts the clip of the track lying strictly around the time; false when
  // none does.
  bool SplitTrackAt(LTrack& track, int64_t time);
  // After a cut at time: clip A's transition into clip B is narrowed
  // around its midpoint when the cut came within half of it.
  void FitTransitionAfterSplit(LTrack& track, LTrackClip* clipA, LTrackClip* clipB, int64_t time);
  // After a cut at time: the transition at the clip's end is shortened to
  // the room left after the cut.
  void FitTransitionAtEnd(LTrack& track, LTrackClip* clip, int64_t time);

  // Moving and deleting clips. Removes the clip and its partner (and the
  // transitions touching the clip); with closeGap the following clips close
  // the hole. False when no track holds the clip.
  bool DeleteClip(LHandle clipHandle, bool closeGap);
  // Makes room at time (cutting a clip there) by moving what starts there
  // later, and puts the clip and its partner at time.
  bool MoveClipTo(LHandle clipHandle, int64_t time);
  // The same, closing the hole the clip left; nothing when time lies within
  // the clip.
  bool MoveClipToAndClose(LHandle clipHandle, int64_t time);
  // Places the clips one after another from time; false when a handle names
  // no clip.
  bool MoveClipsTo(const LHandleItem* handles, int64_t time);
  // The longest transition the clip has room for: twice the smaller room
  // on either side of its cut, or the room inside it when it is the last.
  int64_t GetMaxTransitionDuration(const LTrackClip& clip) const;
  // Appends the handle of every track clip that refers to clip a or b.
  void CollectClipsUsing(const LProject* project, LHandle a, LHandle b, LHandleArray& handles) const;
  // The length becomes the largest position + out - in; the out point
  // follows when it was at the end.
  void UpdateLengthAfterNudge();
  // Deletes what lies in [start, end) on the track and closes the range.
  void DeleteRangeOnTrack(LHandle trackHandle, int64_t start, int64_t end);
  // Removes the sorted ranges (already emptied of clips) from the timeline:
  // the clips after each range move earlier by the ranges before them,
  // linked partners and clip groups moving together.
  void RemoveTimeRanges(const LTimeRangeList& ranges);
  // Moves the clip and its partner one frame; overlapped neighbours are
  // pushed along, and what goes before 0 is trimmed or deleted.
  bool NudgeClipEarlier(LHandle clipHandle);
  bool NudgeClipLater(LHandle clipHandle);

  // Trimming. Moves the clip's in point by delta (a still clip keeps it and
  // changes its length), with the position when asked, and its partner's;
  // the new cache id of the transition into the clip, or 0.
  uint16_t MoveClipStart(LTrack& track, LTrackClip& clip, int64_t delta, bool movePosition);
  // Moves the out point by delta with the partner's; the new cache id of
  // the clip's own transition, or 0.
  uint16_t MoveClipEnd(LTrack& track, LTrackClip& clip, int64_t delta);
  // After a trim: shrinks the transitions at the clip's edges (the trimmed
  // side first) until they fit in out - in; a transition reaching 0 goes.
  // The partners' transitions follow.
  void FitEdgeTransitions(LTrackClip& clip, LTrack& track, bool atStart);
  // Before trimming the clip inward by amount: the transitions at its edges
  // shrink around their middles (neighbours' edges follow) to leave room.
  void ShrinkTransitionsForTrim(LTrackClip& clip, int64_t amount);
  // Moves the clips after the clip (and after its partner, and from the
  // shift point on the tracks below that can move) by amount, keeping
  // linked pairs together. Earlier with mode: the partner's track makes
  // room by shortening or removing clips, else the amount is limited.
  void RippleShift(LTrack& track, LTrackClip& clip, int64_t amount, bool mode);
  // Edge operations (amount > 0); roll trades the time with the neighbour
  // instead of rippling the following clips.
  void ExtendClipStart(LTrack& track, LTrackClip& clip, int64_t amount, bool roll);
  void TrimClipStart(LTrack& track, LTrackClip& clip, int64_t amount, bool roll);
  void TrimClipEnd(LTrack& track, LTrackClip& clip, int64_t amount, bool roll);
  void ExtendClipEnd(LTrack& track, LTrackClip& clip, int64_t amount, bool roll);
  // One edge operation on every selected clip (a pair edited once; Shift
  // rolls); the edited handles are appended, then the fades and transitions
  // upkeep and the length update run. *lengthChanged (when given) tells
  // whether the length changed.
  void TrimSelectedClips(int64_t startDelta, int64_t endDelta, LHandleArray& handles, bool* lengthChanged);
  // Every track clip of the bin clip takes the new length (a pair once);
  // when the media after the out point is too short the end is trimmed.
  void ResizeClipsOf(LHandle originalHandle, int64_t newLength, LHandleArray& handles);

  // Fades and transitions upkeep. Clears fade-ins the previous clip covers,
  // shortens those that no longer fit, and destroys transitions whose clips
  // no longer meet.
  void ValidateFadesAndTransitions();
  // The transition with the handle on any track; null for 0.
  LTransition* FindTransition(LHandle transitionHandle);
  // Removes clip A's transition; overlapping clips meet at its middle. The
  // partner's transition goes too.
  void RemoveTransitionAfter(LTrack& track, LTrackClip& clipA);
  // Makes the transition after the video clip's sound partner follow the
  // video transition (made when missing), or removes it.
  void SyncAudioCrossfade(const LTransition* video, const LTrackClip& clipA);
  // Gives the transition between clip A and the next clip a new length
  // around the same middle (a longer one only as far as both clips allow);
  // clip A's end and the partners follow.
  void ResizeTransition(LTransition& transition, LTrackClip& clipA, int64_t length);
  // Gives the transition after clip A the length (at most half the longest
  // that fits, less 1) in all three durations; the clips after A ripple so
  // A and the next clip overlap by exactly that.
  void SetTransitionLength(LTrack& track, LTrackClip& clipA, LTransition& transition, int64_t length);
  // Puts the new transition after the clip in place of its old one, sized
  // to the successor when one touches it, with the sound crossfade to
  // match. False (the transition stays the caller's) for null or a clip on
  // no track.
  bool SetTransition(LTransition* transition, LHandle clipHandle, bool defaultLength, int64_t duration,
                     int64_t maxDuration);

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
  // Stores the output aspect and resize type; the sequence's three ids are
  // renewed when its frames go through the cache (the full-size one only
  // with keepFullSize), else cleared; the old ones are rescheduled.
  void SetOutputShape(int32_t num, int32_t den, int32_t resize, bool keepFullSize);
  void RenewTransitionCacheIdsOf(LHandle clipHandle);
  // The clip and the transitions touching it take new ids, and so does the
  // sequence's own frames' entry.
  void RenewCacheIdsOfClip(LHandle clipHandle);
  // A copied sequence takes its own ids wherever the old ones are not
  // rendered; one old id always gives the same new id within a map.
  void RemapCacheIdsForCopy(LCacheIdRemap& map);
  // Clips of the non-audio tracks whose original the table names take that
  // no-effects id; their other ids and transitions are renewed.
  void TakeNoEffectsIdsFromOriginals(const LHandleMap& table);
  // Appends every clip of a video track whose no-effects id is id.
  void CollectClipsWithNoEffectsId(LClipRefList& clips, uint16_t id);
  uint16_t GetFullSizeCacheId() const { return hdCacheId; }
  // Hands the video cache the next piece to render ahead of playback: the
  // clip holding requestedId when given, else the transition or clip
  // ending first (clips overlapping others first). False when nothing is
  // left. The size is the target's with useTargetSize, else the preview's.
  bool PickNextCacheJob(LProject* project, const LCacheJobOptions& options, bool fullSize, uint16_t requestedId,
                        uint16_t* submittedId);

  // Sound.
  LAudioSourceRef CreateAudioSourceWithFormat(LProject* project, int32_t mode, int32_t sampleRate, int32_t channels);
  // The sample rate and channel count that more than 80 % of the playing
  // time of the sound clips uses, and the largest channel count.
  void GetPredominantAudioFormat(int32_t* sampleRate, uint8_t* channels, uint8_t* largestChannels) const;

  // Picture format. The aspect ratio (reduced) the longest-playing clips
  // have; the default when no clip has a size.
  void GetPredominantAspectRatio(int32_t* x, int32_t* y, int32_t defaultX, int32_t defaultY) const;
  // The output size suiting the output video clips brought to the target
  // aspect a : b, at most 4096 x 2304 and even; 0 x 0 without such clips.
  // False (outputs untouched) when a or b is 0 or there is no video track.
  bool ComputeOutputSize(const LProject* project, int32_t* width, int32_t* height, int32_t a, int32_t b) const;

  // Subtitle tracks: the main track and the further channels, found by
  // handle (the main track first; 0 finds none).
  LSubtitleTrack& GetMainSubtitleTrack() { return mainSubtitleTrack; }
  const LSubtitleTrack& GetMainSubtitleTrack() const { return mainSubtitleTrack; }
  const LSubtitleTrack* GetSubtitleChannels() const { return subtitleChannels; }
  const LSubtitleTrack* FindSubtitleTrack(LHandle trackHandle) const;
  LSubtitleTrack* FindSubtitleTrack(LHandle trackHandle);
  void ReadMainSubtitleTrack(const char* text) { mainSubtitleTrack.ReadParams(text); }
  void SetMainSubtitleTrackHandle(LHandle value) { mainSubtitleTrack.handle = value; }
  // Takes the channels, appended after the existing ones; list becomes null.
  void AppendSubtitleChannels(LSubtitleTrack*& list);
  // Puts the cue at the front of the main track; null does nothing.
  void AddMainSubtitleClip(LSubtitleClip* clip);
  // Puts the cue at the front of the track and takes it; false (the cue
  // stays the caller's) when no track has the handle.
  bool AddSubtitleClipToTrack(LHandle trackHandle, LSubtitleClip* clip);
  LSubtitleClip* FindSubtitleClip(LHandle trackHandle, LHandle clipHandle) const;
  // Empties clips, then appends every cue of the track; false for an
  // unknown track.
  bool ListSubtitleClips(LHandle trackHandle, LClipRefList& clips) const;
  // Empties clips, then appends each cue whose handle the array holds, taking
  // the handle out of the array (its last entry moves into the place).
  bool ListSubtitleClipsByHandles(LHandle trackHandle, LHandleArray& handles, LClipRefList& clips) const;
  void SetSubtitleClipText(LHandle trackHandle, LHandle clipHandle, const char16_t* text);
  void DeleteSubtitleClip(LHandle trackHandle, LHandle clipHandle);
  void ClearSubtitleTrack(LHandle trackHandle);
  // Destroys the cues without text everywhere, then the channels left empty;
  // the main track stays.
  void RemoveEmptySubtitles();
  // Each cue takes the other's absolute start as its offset and loses its
  // anchor; false when the track or a cue is not found.
  bool SwapSubtitleClipTimes(LHandle trackHandle, LHandle clipA, LHandle clipB);
  // The offset, plus the anchor's position when a track holds the anchor.
  int64_t GetSubtitleClipStart(const LSubtitleClip& clip) const;
  int64_t GetSubtitleClipStartIn(LHandle trackHandle, LHandle clipHandle) const;  // 0 when not found
  // Anchors the cue at its absolute start: to the clip of an audio track
  // (else a video track) playing there, else to the latest clip starting
  // before it, else to nothing.
  void ReanchorSubtitleClip(LSubtitleClip& clip);
  void ReanchorAllSubtitleClips();  // the main track's cues
  // The main track's cues make their offsets absolute and lose their anchors
  // (all of them, or those anchored to the track clip).
  void UnanchorAllSubtitleClips();
  void UnanchorSubtitleClipsOf(LHandle clipHandle);
  // After the clip's speed changed by factor x: the cues anchored to it or
  // its partner scale their lengths and offsets by 1 / x.
  void ScaleAnchoredSubtitleClips(const LTrackClip& clip, double x);
  // Appends one stream for the main track, then one per channel, with the
  // cues sorted by start. The caller makes the offsets absolute first.
  void BuildSubtitleStreams(LArray<LSubtitleStream*>& streams, int32_t mode, int32_t a, int32_t b) const;

  // Whether a clip of a video track, here or in a nested sequence, has a
  // filter plug-in effect (types 500 to 999); such effects cannot render in
  // parallel.
  bool HasEffectOfTypes500To999(const LProject* project) const;
  // Whether every clip of the audio tracks has its sound decoded (nested
  // sequences asked the same; clips whose original is gone pass).
  bool IsAudioDataReady(const LProject* project) const;
  // With saved audio keys on: every track clip with saved audio data takes
  // it back, or has its audio data rebuilt when it cannot be loaded.
  void ReloadSavedAudioData(LProject* project);
  // The pixel format of the first output video clip whose frames carry
  // alpha, or -1.
  int32_t FindAlphaSourceFormat(const LRenderOutput& output, LProject* project, const LRenderSettings& settings);

  // Sets a view range when end - start is above 0 (which: the first one).
  void SetViewRange(int64_t start, int64_t end, bool which);

  // RefersToClip within a walk through nested sequences.
  bool RefersToClipWithin(const LProject* project, LHandle a, LHandle b, const LNestingPath* path) const;

  // Fields, in order.
  LTrack* tracks = nullptr;                  // owned, in display order
  LMulticamPoint* multicamPoints = nullptr;  // owned, by position
  bool multicamEnabled = false;              // "mcenabled"
  LSubtitleTrack mainSubtitleTrack;            // its own handle, name and cues
  LSubtitleTrack* subtitleChannels = nullptr;  // owned, further channels in order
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
  LTrackClip* FindPartnerOf(const LTrackClip& clip, LTrack** partnerTrack);
  bool NudgeClip(LHandle clipHandle, bool later);
  // Moves the clip by delta with its partner and pushes what it overlaps
  // (each once: moved collects the handles).
  void NudgeMove(LHandle clipHandle, int64_t delta, LHandleItem*& moved);
  // Cuts the clip and puts the right part on the track; null on failure.
  LTrackClip* SplitOnTrack(LTrack& track, LTrackClip& clip, int64_t time);
  // The same with its partner on a track of the kind (0: any other track).
  LTrackClip* SplitWithPartner(LTrack& track, LTrackClip& clip, int64_t time, int32_t partnerKind);
  // The point with the handle, and the half of its transition.
  const LMulticamPoint* FindMulticamPoint(LHandle pointHandle) const;
};
