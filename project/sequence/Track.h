// LTrack: one video or audio track of a sequence. It owns its track clips,
// kept in timeline order, and the transitions between neighbouring clips,
// kept in order of their start; it carries the track's switches, row height,
// collapsed lanes, volume and pan, and writes and reads its record.
#pragma once

#include <cstdint>

#include "base/ParamMap.h"
#include "base/Strings.h"
#include "project/Handles.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

class LHandleMap;
class LSequence;

enum : int32_t { kTrackVideo = 1, kTrackAudio = 2 };

inline constexpr int kTrackLanes = 11;
inline constexpr float kTrackDefaultHeight = 5.6f;

class LTrack {
 public:
  // A new handle; kind 1 (video) or 2 (audio), 0 only for a track made to
  // read a record. Every lane takes the collapsed flag, except that lane 3
  // of an audio track and lane 5 of a video track are always collapsed.
  LTrack(int32_t kind, bool collapsed);
  // A copy with the same handle and copies of every clip and transition (an
  // element that cannot be allocated is reported and left out).
  LTrack(const LTrack& other);
  LTrack& operator=(const LTrack&) = delete;
  ~LTrack();

  int32_t GetKind() const { return kind; }
  LHandle GetHandle() const { return handle; }
  void SetName(const char16_t* text) { name.Assign(text ? text : u""); }
  void SetOutput(bool on) { output = on; }
  LTrackClip* GetClips() const { return static_cast<LTrackClip*>(clips); }
  LTransition* GetTransitions() const { return transitions; }

  // The record.
  void WriteParams(LStringA* out) const;
  void ReadParams(const char* text);
  void ReadParams(const LParamMap& map);

  // Clips.
  // After the last clip whose position is not greater (null: nothing).
  void InsertClipSorted(LTrackClip* clip);
  // Destroys the clip, its transition and the transition of the clip before it.
  void RemoveClip(LHandle clipHandle);
  // Moves the clip to a new position in timeline order, removing the
  // transition of the clip before it; false when it is absent or already there.
  bool MoveClip(LHandle clipHandle, int64_t position);
  LTrackClip* FindClip(LHandle clipHandle) const;  // null for 0
  LTrackClip* FindClipBefore(const LTrackClip* clip) const;
  int64_t GetLastClipEnd() const;  // of the last clip in list order; 0 when empty
  // The end of the chain of clips that follow one another without starting
  // inside an earlier one.
  int64_t GetChainEnd() const;
  // Whether no clip but except lies over [start, end) (clips measured by out - in).
  bool IsRangeFree(int64_t start, int64_t end, LHandle except) const;
  // The clip shown at a time: inside a transition the clip before its middle,
  // clip B from the middle on (*transition set); else the clip whose span
  // holds the time ([position, end)); null in a gap.
  LTrackClip* FindClipAt(int64_t time, LTransition** transition) const;
  // The same for pointing: a transition takes only times strictly inside it,
  // a clip also its end time.
  LTrackClip* FindClipAtPoint(int64_t time, LTransition** transition = nullptr) const;

  // Transitions.
  // Links the transition after the clip (clip B: the next clip when it
  // touches or overlaps) and files it by start; destroys it and answers null
  // when there is no such clip.
  LTransition* SetTransitionAfter(LHandle clipHandle, LTransition* transition);
  LTransition* FindTransition(LHandle transitionHandle) const;  // null for 0
  // Destroys the first transition whose clip A is the clip; the clip's
  // transition handle becomes 0 and the clip is marked modified.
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
  void RenewTransitionHandles(const LHandleMap& map, const LSequence& sequence);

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
  LClip* clips = nullptr;               // owned track clips, by position
  LTransition* transitions = nullptr;   // owned, by start
  double volume = 1.0;                  // gain factor, 1.0 = 100 %
  double pan = 0.0;                     // 0 centre, negative left, positive right
  bool multicamInit;                    // "multicaminit": off puts a video track in multicam editing

 private:
  // Unlinks the transition with the handle and returns it (null: none).
  LTransition* UnlinkTransition(LHandle transitionHandle);
  // The start of a transition on the timeline; false when neither of its
  // clips is on the track.
  bool GetTransitionStart(const LTransition& t, int64_t* start) const;
  LTrackClip* FindClipAt(int64_t time, LTransition** transition, bool pointing) const;
};

// Destroys every track of the list.
void FreeTrackList(LTrack*& head);
