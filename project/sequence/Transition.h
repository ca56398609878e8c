// LTransition: the project-model side of a transition between two
// neighbouring track clips of one track: which clips it joins, how long it
// lasts and how much of it lies before the cut, its type and its parameter
// text, with its record. CreateTransition makes the object of a type id.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/Handles.h"

// The audio transition types are the video ids 1 (fade) and 2 (cross fade)
// plus this base; a transition on an audio track carries one of them.
inline constexpr int32_t kAudioTransitionBase = 0x70000000;

enum : int32_t {
  kTransitionNone = 0,
  kTransitionFadeOld = 1,  // made as kTransitionFade
  kTransitionCrossFade = 2,
  kTransitionFade = 48,
  kTransitionAudioFade = kAudioTransitionBase + 1,
  kTransitionAudioCrossFade = kAudioTransitionBase + 2,
};

class LTransition {
 public:
  // A new handle; no clips, all durations 0, no data, no cache id.
  LTransition();
  virtual ~LTransition() = default;
  LTransition(const LTransition&) = delete;
  LTransition& operator=(const LTransition&) = delete;

  // Virtual operations, in slot order.
  // The record: data, clips, durations and cache id (not handle or type,
  // which the project file adds).
  virtual void WriteParams(LStringA* out) const;
  virtual void ReadParams(const char* text);
  virtual int32_t GetType() const = 0;
  // Opens the transition's editor over owner; true when the user confirmed.
  // Here the duration dialog; types with parameters open their properties.
  virtual bool Edit(void* owner, int64_t maxDuration);
  // Whether the editor opens by itself when the transition is added to a
  // single clip.
  virtual bool EditOnAdd() const { return false; }

  void ReadParams(const LParamMap& map);
  // Takes handle (the same one), clips, durations, data and cache id; the
  // caller made this object with CreateTransition(other.GetType()).
  void CopyFrom(const LTransition& other);

  LHandle GetHandle() const { return handle; }
  LHandle GetClipA() const { return clipA; }
  LHandle GetClipB() const { return clipB; }
  void SetClipA(LHandle clip) { clipA = clip; }
  void SetClipB(LHandle clip) { clipB = clip; }
  void SetDurationA(int64_t ms) { durationA = ms; }
  void SetDurationB(int64_t ms) { durationB = ms; }
  const char16_t* GetData() const { return data.c_str(); }
  // A null text empties it.
  void SetData(const char16_t* text);
  uint16_t GetCacheId() const { return cacheId; }
  void SetCacheId(uint16_t id) { cacheId = id; }

  LTransition* next = nullptr;  // the following transition of the track's list
  LHandle handle;
  LHandle clipA = 0;       // "hclipa": the clip before the cut; its transition handle names this one
  LHandle clipB = 0;       // "hclipb": the clip after the cut when it touches or overlaps clip A
  int64_t durationA = 0;   // "kqdurationa": the part before clip A's end
  int64_t durationB = 0;   // "kqdurationb": the part after it
  int64_t duration = 0;    // "kqduration": the whole length
  LStringW data;           // the type's parameter text
  uint16_t cacheId = 0;    // "vch": video cache id of the rendered transition
};

// A new transition of the type with its initial data, or null: ids 1 to 56
// except 36, and the two audio types, make one; id 1 makes a fade of type 48.
// Every other id, and an allocation failure (reported), give null.
LTransition* CreateTransition(int32_t typeId);

// A new transition of other's type copied from it (the same handle); null
// when it cannot be made.
LTransition* CopyTransition(const LTransition& other);
