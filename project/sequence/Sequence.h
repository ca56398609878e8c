// LSequence: a timeline (clip type 6) holding its tracks with their track
// clips and transitions, the multicam switch points, the selection and a few
// view and output settings, with the sequence part of its record. A sequence
// is itself a clip of the project and may be placed on another sequence's
// tracks, but never, directly or through other sequences, on its own.
#pragma once

#include <cstdint>

#include "project/HandleList.h"
#include "project/clips/Clip.h"
#include "project/sequence/MulticamPoint.h"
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
  // at 0. An element that cannot be allocated is reported and left out.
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
  // transitions, and an empty selection.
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

  // Tracks.
  LTrack* GetTracks() const { return tracks; }
  // Appends a track named "Video Track N" or "Audio Track N", N one above
  // the highest number such names carry; its handle, or 0 when it cannot be
  // made.
  LHandle AddTrack(int32_t kind);
  LTrack* FindTrack(LHandle trackHandle) const;
  // Removes and destroys the track; it is no longer current or hidden.
  void RemoveTrack(LHandle trackHandle);
  // The track clip with the handle in any track (and its track); null for 0.
  LTrackClip* FindTrackClip(LHandle clipHandle, LTrack** track = nullptr) const;

  // Placing clips. Each refuses a clip that would put the sequence inside
  // itself, and ends with the length update.
  // A new track clip of source at position on the track: its handle, or 0.
  LHandle AddClipToTrack(const LProject* project, LClip& source, LHandle trackHandle, int64_t position);
  // Puts an existing track clip on the track; false (the clip stays the
  // caller's) when no track has the handle or the clip is refused.
  bool InsertTrackClip(const LProject* project, LTrackClip* clip, LHandle trackHandle);
  // Whether clips of source may be placed here: not the sequence itself,
  // nor a clip that shows it through nested sequences.
  bool CanHoldClipOf(const LProject* project, const LClip& source) const;
  // The length becomes the end of the last clip; with adjust the in and out
  // points follow it. Returns the length.
  int64_t UpdateLength(bool adjust);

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
  LHandleItem* selection = nullptr;          // track clip handles, most recent first
  LHandle currentTrack = 0;
  LViewRange viewRanges[2];
  bool contentChanged = false;
  uint16_t hdCacheId = 0;   // "vchhd": video cache id of full-size frames
  int32_t aspectNum = 0;    // "arcn"
  int32_t aspectDen = 0;    // "arcd"
  int32_t resizeType = 0;   // "restype"

 private:
  void CopyMulticamPoints(const LSequence& other);
};
