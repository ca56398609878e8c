// LClip: the base of every clip kind (media, generated, sequence, track
// clip): handle, source range, audio format, name and note, effect chain,
// video cache ids, 360-degree preview state, folder and bookmarks; the
// virtual operations each kind fills in, the setters that mark a clip
// modified, and the clip record every kind's record starts with.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/AudioInfo.h"
#include "project/Handles.h"
#include "project/clips/ClipBookmark.h"
#include "project/clips/ClipTypes.h"
#include "project/clips/EffectChain.h"
#include "project/clips/TimeMath.h"

class LFrameSourcePtr;
class LProject;
struct LRenderOutput;
struct LRenderSettings;

// Values of LClip::fileStatus.
enum : int32_t { kClipFileFound = 0, kClipFileMissing = 2 };

class LClip {
 public:
  // Takes the next handle; sample rate and channel count come from the
  // settings "SampleRate" and "Channels" of section "Settings".
  explicit LClip(int32_t typeId);
  virtual ~LClip();
  LClip& operator=(const LClip&) = delete;

  // Virtual operations, in slot order.
  // The full record with raw times and a line feed.
  virtual void WriteRecord(LStringA* text) const;
  // Parses the record and hands it to ReadParams; 0.
  virtual int32_t ReadRecord(const char* text);
  // Whether the clip uses the clip a or b (joined clips, sequences and
  // track clips answer).
  virtual bool RefersToClip(const LProject* project, LHandle a, LHandle b) const { return false; }
  // Whether the clip's still pictures are decoded once into the video cache.
  virtual bool NeedsDecodeCache(const LProject* project) const { return false; }
  // The id with effects when the chain does anything, else the one without;
  // *withEffects (when given) tells which.
  virtual uint16_t GetCacheId(bool* withEffects) const;
  // Rendering (the nodes come from the registered LRenderNodeFactory).
  // The bare content; the null source here.
  virtual LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                           const LRenderSettings& settings);
  // The content cut to the played range, then the effect pipeline.
  virtual LFrameSourcePtr CreateFrameNode(LProject* project, const LRenderOutput& output,
                                          const LRenderSettings& settings);
  // The same, from and into the video cache where it can.
  virtual LFrameSourcePtr RenderFrameCached(LProject* project, const LRenderOutput& output,
                                            const LRenderSettings& settings);
  // The effect pipeline over a source: effects (those needing full
  // resolution first, at up to three times the output), scaling to the
  // output, then the speed change.
  virtual LFrameSourcePtr RenderFrame(LProject* project, const LRenderOutput& output, const LFrameSourcePtr& source,
                                      int64_t time, const LRenderSettings& settings);
  // A new reference to the clip's sound: the shared silent stream here.
  virtual LAudioSourceRef CreateAudioSource(LProject* project);
  virtual void SetAudioInfo(const LAudioInfo& info) {}
  virtual void SetAudioCacheInfo(const LAudioInfo& info) {}
  // The clip a track clip places; 0 here.
  virtual LHandle GetOriginalClipHandle() const { return 0; }
  // A new object of the same kind, every field copied, the same handle.
  virtual LClip* Clone() const = 0;
  // A clone with a handle of its own; null when memory runs out.
  virtual LClip* Duplicate() const;
  // Takes over the editable state of a clip of any kind (type and handle stay).
  virtual void CopyFrom(const LClip& other, bool withEffects);
  // Every kind calls WriteBaseParams first and appends its own keys.
  virtual void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                           const LClip* otherClip) const = 0;
  // Every kind calls ReadBaseParams first and reads its own keys.
  virtual void ReadParams(const LParamMap& map) = 0;
  // Rows of the clip properties list.
  virtual int32_t GetInfoCount() const { return 0; }
  virtual void GetInfoName(int32_t index, LStringW* name) const;
  virtual void GetInfoValue(int32_t index, LStringW* value) const;
  virtual void MarkModified() { modified = true; }
  // The clip time of the bin thumbnail (the stored one, or an automatic one).
  virtual int64_t GetThumbnailTime() const;
  virtual void GetDimensions(int32_t* width, int32_t* height);
  virtual int32_t GetFrameRate(double* rate, double* scale) const;
  virtual int32_t GetSampleRate() const { return sampleRate; }
  virtual uint8_t GetChannels() const { return channels; }
  virtual void SetSampleRate(int32_t rate) { sampleRate = rate; }
  virtual void SetChannels(uint8_t count) { channels = count; }

  // Queries the base behaviour needs of particular kinds.
  // The media file the clip shows (file clips); null otherwise.
  virtual const char16_t* GetMediaPath() const { return nullptr; }
  // Sequences: whether any track holds a clip, and how many video tracks there are.
  virtual void CountTracksForVideoCache(bool* holdsClip, int32_t* videoTracks) const;
  // Whether the clip's own sound is decoded and ready to play (joined clips
  // answer for their members).
  virtual bool IsAudioReady(const LProject* project) const { return true; }
  // Track clips: the sample rate of the sound playing with the placed video.
  virtual int32_t GetLinkedAudioSampleRate(const LProject* project) const { return 0; }
  // Track clips: the duration of the picture fade-in.
  virtual int64_t GetFadeInDuration() const { return 0; }

  // Accessors.
  int32_t GetType() const { return typeId; }
  LHandle GetHandle() const { return handle; }
  int64_t GetIn() const { return in; }
  int64_t GetOut() const { return out; }
  int64_t GetLength() const { return length; }
  int64_t GetDuration() const { return SaturatedTimeDifference(out, in); }
  LEffectChain& GetEffectChain() { return chain; }
  const LEffectChain& GetEffectChain() const { return chain; }
  LFadePoint* GetFadePoints() const { return chain.fadePoints; }
  uint16_t GetCacheIdNoEffects() const { return cacheIdNoEffects; }
  uint16_t GetCacheIdWithEffects() const { return cacheIdWithEffects; }
  void SetCacheIdWithEffects(uint16_t id) { cacheIdWithEffects = id; }
  LHandle GetLinkedClip() const { return linkedClip; }
  void SetLinkedClip(LHandle clip) { linkedClip = clip; }
  bool IsMediaFileType() const;  // image, video, audio, image sequence
  bool HasFreeLength() const;    // kinds whose length the user may set freely

  // Setters that mark the clip modified when the value changes.
  void SetIn(int64_t t);
  void SetOut(int64_t t);
  // A new length above the thumbnail position makes the thumbnail automatic.
  void SetLength(int64_t t);
  void SetSpeed(double speed);
  void SetMute(bool on);
  void SetAudioPitchChange(bool on);
  void SetVolume(float leftGain, float rightGain);

  // The effect list of the chain.
  void SetEffectChainText(const char* record);
  void SetEffectChain(const LEffectChain& other);
  void TakeEffectChain(LEffectChain& other);
  void ReplaceEffects(const LEffect* list);
  void AppendEffectCopies(const LEffect* list);
  // Links the whole list behind the last effect and takes it (list becomes null).
  void AppendEffectList(LEffect*& list);
  void ClearEffects();
  void InsertEffect(LEffect* effect);  // becomes the first
  void AppendEffect(LEffect* effect);  // becomes the last
  // Keyframe times of every keyframed effect: × scale, then + shift.
  void RetimeKeyframes(double scale, double shift);
  // Split at time: other receives copies of the effects, the keyframes after
  // the time move to the copies.
  void SplitEffectsInto(double time, LClip* other);
  // Divides the keyframes of effects paired by position at time.
  void SplitEffectKeyframesInto(double time, LClip* other);

  // The clip record.
  void WriteBaseParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                       const LClip* otherClip) const;
  // The description text of what the clip shows, for comparing clips.
  void WriteDescription(LStringA* text, bool rawTimes, const LEffectChain& descriptionChain, int64_t descIn,
                        int64_t descOut, int64_t descLength) const;
  void ReadBaseParams(const LParamMap& map);

  // The bare content through the cache entry of the frames without effects,
  // cut to the played range. A track clip asks about the clip it places.
  LFrameSourcePtr CreateCachedSourceNode(LProject* project, const LRenderOutput& output,
                                         const LRenderSettings& settings);

  // Video cache ids after the cache renumbered them (oldIds ascending).
  void RemapCacheIds(const uint16_t* oldIds, uint64_t count, const uint16_t* newIds);
  bool NeedsVideoCache(const LClip* originalClip) const;

  // Timing (played times are source-media times).
  int64_t GetPlayedIn() const;
  int64_t GetPlayedOut() const;
  int64_t GetPlayedDuration() const;
  int64_t GetPlayedLength() const;
  // Applies the Speed Ramp to in, out and length and removes it.
  bool BakeSpeedRamp();
  int64_t GetTimelinePosition() const;

  // The fade (volume) envelope.
  double GetFadeVolumeAt(int64_t time) const;
  void RemoveFadePoints(int64_t from, int64_t to);
  // The envelope of [from, to] as the clip plays it (-1: in, or out).
  void GetPlayedFadeEnvelope(LFadePoint*& target, int64_t from, int64_t to) const;

  // Bookmarks.
  LClipBookmark* GetBookmarks() const { return bookmarks; }
  void AddBookmark(const char16_t* bookmarkName, int64_t position, uint32_t colour);
  bool FindBookmark(const LClipBookmark& bookmark);
  bool FindBookmarkAt(int64_t position);
  void RemoveFoundBookmark();

  // Pictures.
  void GetPlayedDimensions(int32_t* width, int32_t* height);
  void GetPreviewAspectRatio(int32_t* x, int32_t* y);
  bool HasTransparency();

  // Fields, in order.
  LClip* next = nullptr;  // the following clip of the list that holds this one
  LHandle handle = 0;
  uint64_t workMark = 0xEEEEEEEE;  // ripple edits: 1 marked, 0 not
  int64_t in = 0;
  int64_t out = 0;
  int64_t length = 0;
  LAudioInfo audioInfo;       // the decoded audio of the clip's media
  LAudioInfo savedAudioInfo;  // what a sound clip was given
  int16_t savedAudioCacheId = -2;  // "hclaw"; -2 unset
  int64_t savedAudioFrames = 0;    // "lenclaw"
  int32_t sampleRate = 44100;
  uint8_t channels = 2;
  int32_t fileStatus = kClipFileFound;
  int64_t thumbnailPosition = -1;  // -1 automatic
  LClipBookmark* bookmarks = nullptr;
  LClipBookmark** foundBookmarkLink = nullptr;  // the link in front of the bookmark last found
  int32_t typeId;
  LStringW name;
  LStringW note;
  LEffectChain chain;
  uint16_t cacheIdWithEffects = 0;  // "vch"
  uint16_t cacheIdNoEffects = 0;    // "vchnoeffects"
  bool cacheWithEffectsFullSize = false;
  bool cacheNoEffectsFullSize = false;
  int64_t timelinePosition = 0;
  int64_t spareTimes[2] = {-1, -1};  // only stored and copied here
  LHandle linkedClip = 0;
  uint8_t spareFlag = 0;             // only stored and copied here
  bool isBackgroundSound = false;
  bool sphereOn = false;  // 360-degree preview
  int32_t sphereHorizontal = 0;
  int32_t sphereVertical = 0;
  int32_t audioStreamIndex = -1;  // -1 the default stream
  bool modified = true;
  LHandle folder = 0;
  bool fromLibrary = false;  // "qvxlibrary"

 protected:
  // Copies every field, the handle included; the found bookmark is cleared.
  LClip(const LClip& other);

 private:
  void CopyBookmarksFrom(const LClip& other);
  // The first Speed Ramp effect whose value is not 100, or null.
  const LEffect* ActiveSpeedRamp() const;
  int64_t MapPlayedTime(const LEffect* ramp, int64_t time) const;
};
