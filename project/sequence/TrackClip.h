// LTrackClip: a clip placed on a track (clip type 7). It shows an original
// clip of the project, named by handle, and adds its timeline position, its
// own in and out points, length and effect chain, the transition after it, a
// fade-in, audio looping and the marks of the editing commands.
#pragma once

#include <cstdint>

#include "project/ClipAudioServices.h"
#include "project/clips/Clip.h"

struct LNestingPath;

class LTrackClip : public LClip {
 public:
  // A clip of source placed at position. A track clip as source passes on its
  // original clip and its trimmed, source kind and looping values.
  LTrackClip(LClip& source, int64_t position, bool withEffects);
  // Every field, the handle included.
  LTrackClip(const LTrackClip& other) = default;

  // Virtual operations of LClip that a track clip answers itself.
  bool RefersToClip(const LProject* project, LHandle a, LHandle b) const override;
  // Asks the original clip.
  bool NeedsDecodeCache(const LProject* project) const override;
  // As LClip, but a fade-in also needs the id with effects.
  uint16_t GetCacheId(bool* withEffects) const override;
  LAudioSourceRef CreateAudioSource(LProject* project) override;
  // The original clip's content; still kinds are cut to the played out
  // time first. The null source when the original is gone.
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  // The base pipeline, then the picture fade-in when the clip has one.
  LFrameSourcePtr RenderFrame(LProject* project, const LRenderOutput& output, const LFrameSourcePtr& source,
                              int64_t time, const LRenderSettings& settings) override;
  void SetAudioInfo(const LAudioInfo& info) override { audioInfo = info; }
  void SetAudioCacheInfo(const LAudioInfo& info) override { savedAudioInfo = info; }
  LHandle GetOriginalClipHandle() const override { return originalClip; }
  LClip* Clone() const override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  // The values the original reported at construction.
  void GetDimensions(int32_t* w, int32_t* h) override;
  int32_t GetFrameRate(double* rate, double* scale) const override;
  int64_t GetFadeInDuration() const override { return fadeInDuration; }

  // Placement. The duration on the timeline is out - in when trimmed, else
  // the length (LClip::GetDuration is always out - in).
  int64_t GetDuration() const { return trimmed ? SaturatedTimeDifference(out, in) : length; }
  int64_t GetPosition() const { return position; }
  int64_t GetTimelineEnd() const { return position + GetDuration(); }
  void SetTimelinePosition(int64_t time);
  LHandle GetTransitionHandle() const { return transition; }
  const LTrackClip* NextClip() const { return static_cast<const LTrackClip*>(next); }
  LTrackClip* NextClip() { return static_cast<LTrackClip*>(next); }
  // Whether the original is a kind whose length the user sets freely.
  bool IsStillSource() const;

  // A new duration on the timeline, at least 1: trimmed clips move the out
  // point (never past the length), others change the length. False when the
  // duration is the current one.
  bool SetDuration(int64_t duration);
  // Cuts the clip at a timeline time: this clip keeps the left part and the
  // new clip (returned, on no track yet) the right part with the transition.
  // Null when the time is not strictly inside the clip or memory runs out.
  LTrackClip* SplitAt(int64_t time);

  // For audio sync: when originalClip is the original of this clip, the level
  // envelope of the source range the clip plays (reversed for a negative
  // speed) into *entries (the caller frees it); the number of entries, or 0.
  int64_t ReadSourceSamples(const LClip* original, uint16_t** entries, LLevelEnvelopeOptions options) const;
  // For a clip of a video whose linked clip is a track clip: the sample rate
  // of that partner's decoded audio, else of the video file's own sound; 0
  // in every other case.
  int32_t GetLinkedAudioSampleRate(const LProject* project) const override;
  // Stores the fade-in as the default for new clips and marks the clip.
  void SaveFadeInAsDefault();
  // Tells the sequence window that an edit moved the clip.
  void FlagMoved() { positionChanged = durationChanged = true; }
  bool IsFlaggedMoved() const { return positionChanged && durationChanged; }

  // RefersToClip within a walk through nested sequences.
  bool RefersToClipWithin(const LProject* project, LHandle a, LHandle b, const LNestingPath* path) const;

  // Fields, in order.
  LHandle originalClip = 0;   // "horiginalclip"
  int64_t position = 0;       // "offset": timeline time of the first frame
  LHandle transition = 0;     // the transition after this clip, 0 for none
  int64_t fadeInDuration = 0;  // "fadeinduration"
  int32_t width = 0;
  int32_t height = 0;
  int64_t tlStart = 0, tlEnd = 0, tlStartOff = 0, tlEndOff = 0;  // kept for the editing commands
  bool showNarrationIcon = true;
  bool trimmed = false;
  uint32_t suggestionFlags = 0;  // "dsgtf"
  bool loopAudio = false;        // "loopaudio"
  int64_t loopAudioEnd = 0;      // "loopaudioend": end of the repeated stretch; 0 none
  int32_t sourceKind = 0;        // the original's clip type at construction
  double frameRates[2] = {0.0, 0.0};
  int32_t frameRateResult = 0;
  bool positionChanged = false;  // set by edits that move the clip; not saved
  bool durationChanged = false;

 private:
  // The original clip of the project, or null.
  LClip* FindOriginal(const LProject* project) const;
};
