// What the project file readers need of the subsystems above the project
// model: importing a media file as clips, making the clip kinds that a clip
// line names, a file clip's path, subtitle tracks and cues, sound analysis,
// effect resources, presets and time remapping. The main window registers
// the real services at start-up; until then the answers are the neutral
// ones of the base class (no import, only sequences made, nothing read).
// Tests register doubles.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/Handles.h"

class LClip;
class LEffect;
struct LOldSubtitle;
class LProgressSink;
class LProject;
class LSequence;

// One media file to import into a project (filled by the readers).
struct LMediaImportRequest {
  LProject* project = nullptr;
  void* applicationContext = nullptr;
  LHandle createdClip = 0;     // out: the clip the import made, 0 before
  char16_t filePath[kMaxPath] = {};  // the import may change it
  LHandle clipHandle = 0;      // 0: a new handle
  LHandle linkedClipHandle = 0;  // the handle a second clip of the file takes
  LHandle folderHandle = 0;    // 0: the root folder of the kind
  int32_t soundStreamIndex = -1;
  void* ownerWindow = nullptr;
  bool projectLoad = true;
  bool flags[3] = {};
};

// A subtitle cue of a file below version 7 with its text style; the style
// starts from the one stored under the settings key "VideoEffects", and the
// has* flags tell which of its fields the file gave.
struct LOldSubtitle {
  LHandle handle = 0;
  LStringW text;
  int64_t position = 0;
  int64_t duration = 3000;
  bool hasColour = false;
  uint32_t colour = 0;
  int32_t height = 12;
  int32_t weight = 400;
  bool underline = false, italic = false, strikeout = false, wrap = false;
  LStringW face;  // "Arial" when the file names none
  bool hasCharset = false;
  int32_t charset = 0;
  bool hasOutlineColour = false;  // the outline is on in every case
  uint32_t outlineColour = 0;
  int32_t verticalAlign = 0;
  int32_t horizontalAlign = 0;
};

class LProjectLoadServices {
 public:
  virtual ~LProjectLoadServices() = default;

  // Imports the file into the request's project as one clip with the first
  // handle, or a sound clip with the first handle and a video clip with the
  // linked handle naming each other; stores the handle of the clip made.
  // Refused files are recorded in the failed-files list by the import.
  // 0 imported, 1 cancelled, 2 failed.
  virtual int32_t ImportMediaFile(LProgressSink& progress, LMediaImportRequest& request);
  // A new clip of a kind made in place (blank 1, text 4, sequence 6, title 8
  // by title type, placeholders 10 and 11, joined 14) or a bare file clip
  // (2, 3, 5, 13); null when the kind cannot be made. Here: sequences only.
  virtual LClip* MakeClip(int32_t type, int32_t titleType);
  // Sets a file clip's media path (with its file time); nothing here.
  virtual void SetClipFilePath(LClip& clip, const char16_t* path);
  // A sequence's own subtitle track reads its record; each channel record
  // that follows becomes a new channel appended to the sequence.
  virtual void ReadSubtitleTrack(LSequence& sequence, const LParamMap& record);
  virtual void ReadSubtitleChannel(LSequence& sequence, const LParamMap& record);
  // A subtitle cue read from its record is offered to the sequences; false
  // when none took it (it is then discarded).
  virtual bool ReadSubtitleCue(LProject& project, const LParamMap& record);
  // A sequence or joined clip placed on an audio track: its sound analysis
  // is looked up in the cache or queued.
  virtual void AnalyseClipSound(LProject& project, LClip& clip, void* applicationContext);
  // Makes sure the downloadable resources of an effect type are present.
  virtual bool EnsureEffectTypeResources(LProgressSink& progress, int32_t effectType);
  // Whether presets can be looked up at all; without a store the readers
  // leave preset names alone.
  virtual bool HasPresetStore() { return false; }
  // The parameter text of the type's preset of that name; false when there
  // is no such preset or it cannot be loaded.
  virtual bool LoadEffectPreset(int32_t effectType, const char16_t* name, LStringW* text);
  // The output length of a time remapping effect for a source length.
  virtual int64_t GetTimeRemapLength(const LEffect& effect, int64_t length);

  // Adds the file to the list of clip files that failed to load (once per
  // path); nothing here.
  virtual void RecordFailedClipFile(const char16_t* path, const char16_t* message);
  // Text clips made from the text overlays of older files: their text and
  // their scrolling mode ("scrollingmode"); nothing here.
  virtual void SetTextClipText(LClip& clip, const char16_t* text);
  virtual void SetTextClipScrolling(LClip& clip, int32_t mode);
  // A subtitle cue of an older file, put into the sequence's subtitle list;
  // false (nothing made) here.
  virtual bool AddOldSubtitle(LSequence& sequence, const LOldSubtitle& subtitle);
  // Effect parameters by name, for converting effects of older files: a
  // named parameter's value (name null: the value of a single-valued
  // effect), a keyframe at a relative position (0 to 1) inserted after any
  // at the same position, and clearing every parameter's keyframes. False
  // when the effect has no such parameter (or nothing is registered).
  virtual bool SetEffectParam(LEffect& effect, const char* name, double value);
  virtual bool AddEffectKeyframe(LEffect& effect, const char* name, double position, double value);
  virtual void ClearEffectKeyframes(LEffect& effect);

  // The render cache. The root folder ("RoduvidoCache" in the temporary
  // folder here), made when missing; false when there is none.
  virtual bool GetCacheRoot(char16_t* folder);
  // A random non-zero id whose folder in the root does not exist yet (up to
  // 1000 draws); 0 when every draw was taken.
  virtual int64_t NewCacheId();
  // Hands the project's cache folder and the ids in use (8192 bytes, one bit
  // per id) to the video cache; nothing here.
  virtual void SetVideoCacheFolder(const char16_t* folder, const uint8_t* idsInUse);
};

// Registers the services (null restores the neutral ones); the caller keeps
// ownership.
void SetProjectLoadServices(LProjectLoadServices* services);
LProjectLoadServices& GetProjectLoadServices();

// The cache folder of an id: the root joined with the id in lower-case hex.
bool CacheFolderOfId(const char16_t* root, int64_t id, char16_t* folder);
