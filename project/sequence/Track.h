// LTrack: one video or audio track of a sequence. It owns its track clips,
// kept in timeline order, and the transitions between neighbouring clips,
// kept in order of their start; it carries the track's switches, row height,
// collapsed lanes, volume and pan, and writes and reads its record. Copies
// share the clips and transitions until one of them changes (copy on write).
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/Handles.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

class LHandleMap;
class LSequence;
struct LTrackContent;

enum : int32_t { kTrackVideo = 1, kTrackAudio = 2 };

inline constexpr int kTrackLanes = 11;
inline constexpr float kTrackDefaultHeight = 5.6f;

class LTrack {
 public:
  // A new handle; kind 1 (video) or 2 (audio), 0 only for a track made to
  // read a record. Every lane takes the collapsed flag, except that lane 3
  // of an audio track and lane 5 of a video track are always collapsed.
  LTrack(int32_t kind, bool collapsed);
  // A copy with the same handle. It shares the clips and transitions with
  // other until either track changes them (see GetClips).
  LTrack(const LTrack& other);
  LTrack& operator=(const LTrack&) = delete;
  ~LTrack();

  int32_t GetKind() const { return kind; }
  LHandle GetHandle() const { return handle; }
  void SetName(const char16_t* text) { name.Assign(text ? text : u""); }
  void SetOutput(bool on) { output = on; }

  // The clips and transitions. Copies of a track (undo snapshots, project
  // copies) share them, so every operation that may change them, and every
  // accessor of a non-const track that hands out something changeable, first
  // gives this track a copy of its own when they are shared: an undo
  // snapshot thereby costs nothing for the tracks an edit leaves alone.
  // Reading through a const track never copies. When memory runs out for
  // that copy (reported), the non-const accessors find nothing and the
  // changes are dropped.
  const LTrackClip* GetClips() const;
  LTrackClip* GetClips();
  const LTransition* GetTransitions() const;
  LTransition* GetTransitions();
  bool HasClips() const { return GetClips() != nullptr; }
  // Whether some clip passes the test; reads only, so nothing is copied.
  // Operations that change some clips ask this first and leave the other
  // tracks shared.
  template <typename Test>
  bool AnyClip(Test test) const {
    for (const LTrackClip* c = GetClips(); c; c = c->NextClip())
      if (test(*c)) return true;
    return false;
  }
  // Whether the two tracks share their clips and transitions.
  bool SharesContentWith(const LTrack& other) const;

  // The record.
  void WriteParams(LStringA* out) const;
  void ReadParams(const char* text);
  void ReadParams(const LParamMap& map);

  // Clips.
  // After the last clip whose position is not greater; the track takes the
  // clip. False (the clip stays the caller's) for null or when memory runs out.
  bool InsertClipSorted(LTrackClip* clip);
  // Destroys the clip, its transition and the transition of the clip before it.
  void RemoveClip(LHandle clipHandle);
  // Takes the clip out of the track and hands it to the caller (null when
  // absent); a transition that joined it as clip B then joins nothing.
  LTrackClip* UnlinkClip(LHandle clipHandle);
  // Moves the clip to a new position in timeline order, removing the
  // transition of the clip before it; false when it is absent or already there.
  bool MoveClip(LHandle clipHandle, int64_t position);
  const LTrackClip* FindClip(LHandle clipHandle) const;  // null for 0
  LTrackClip* FindClip(LHandle clipHandle);
  // The clip before the one with clip's handle (the last clip for null).
  const LTrackClip* FindClipBefore(const LTrackClip* clip) const;
  LTrackClip* FindClipBefore(const LTrackClip* clip);
  int64_t GetLastClipEnd() const;  // of the last clip in list order; 0 when empty
  // The end of the chain of clips that follow one another without starting
  // inside an earlier one.
  int64_t GetChainEnd() const;
  // Whether no clip but except lies over [start, end) (clips measured by out - in).
  bool IsRangeFree(int64_t start, int64_t end, LHandle except) const;
  // The clip shown at a time: inside a transition the clip before its middle,
  // clip B from the middle on (*transition set); else the clip whose span
  // holds the time ([position, end)); null in a gap.
  const LTrackClip* FindClipAt(int64_t time, const LTransition** transition) const;
  LTrackClip* FindClipAt(int64_t time, LTransition** transition);
  // The same for pointing: a transition takes only times strictly inside it,
  // a clip also its end time.
  const LTrackClip* FindClipAtPoint(int64_t time, const LTransition** transition = nullptr) const;
  LTrackClip* FindClipAtPoint(int64_t time, LTransition** transition = nullptr);
  // The first clip with position < time < end; null when none.
  const LTrackClip* FindClipStrictlyAt(int64_t time) const;
  // Reorders the clips by position (equal positions keep their order);
  // transitions stay as they are.
  void SortClipsByStart();

  // Transitions.
  // Links the transition after the clip (clip B: the next clip when it
  // touches or overlaps) and files it by start; destroys it and answers null
  // when there is no such clip.
  LTransition* SetTransitionAfter(LHandle clipHandle, LTransition* transition);
  const LTransition* FindTransition(LHandle transitionHandle) const;  // null for 0
  LTransition* FindTransition(LHandle transitionHandle);
  // The transition whose clip B is the clip (leading into it); null for none.
  LTransition* FindTransitionInto(LHandle clipHandle);
  // Destroys the first transition whose clip A is the clip; the clip's
  // transition handle becomes 0 and the clip is marked modified (this
  // track's own clip with clip's handle when the track holds one).
  void RemoveTransitionOf(LTrackClip* clip);
  // Destroys the transition with the handle of the one given.
  void DeleteTransition(const LTransition* transition);
  // New video cache ids for the transitions that show the clip.
  void RenewTransitionCacheIds(LHandle clipHandle);
  void RemapCacheIds(const uint16_t* oldIds, uint64_t count, const uint16_t* newIds);

  // Gains for the audio mixer: the volume in decibels, the side the pan
  // leans away from turned down.
  float GetLeftGainDecibels() const;
  float GetRightGainDecibels() const;

  // Fresh handles for a duplicated sequence, in three passes over all its
  // tracks: clips (recorded in the map), then links between clips, then
  // transitions (which look their clips up in the whole sequence).
  void RenewClipHandles(LHandleMap& map);
  void RenewLinks(const LHandleMap& map);
  void RenewTransitionHandles(const LHandleMap& map, LSequence& sequence);

  // Fields, in order.
  LTrack* next = nullptr;  // the next track of the sequence
  LHandle handle;
  int32_t kind;
  LStringW name;
  bool output = true;
  bool solo = false;
  bool locked = false;
  float height = kTrackDefaultHeight;  // in units of eight dialog units
  bool collapsed[kTrackLanes];
  double volume = 1.0;                  // gain factor, 1.0 = 100 %
  double pan = 0.0;                     // 0 centre, negative left, positive right
  bool multicamInit;                    // "multicaminit": off puts a video track in multicam editing

 private:
  // The content for changing: this track's own (copied from the shared one
  // first, or made for an empty track); null when memory runs out.
  LTrackContent* Own();
  // A const search repeated in the track's own content when it found something.
  template <typename Search>
  static LTrackClip* FindOwned(LTrack& track, LTransition** transition, Search search);
  // Unlinks the transition with the handle and returns it (null: none).
  LTransition* UnlinkTransition(LHandle transitionHandle);
  // The start of a transition on the timeline; false when neither of its
  // clips is on the track.
  bool GetTransitionStart(const LTransition& t, int64_t* start) const;
  const LTrackClip* FindClipAt(int64_t time, const LTransition** transition, bool pointing) const;

  // Owned track clips by position and transitions by start, shared with
  // copies; null while the track has neither.
  LTrackContent* content_ = nullptr;
};

// Destroys every track of the list.
void FreeTrackList(LTrack*& head);
