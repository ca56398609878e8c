// LSubtitleTrack: a sequence's subtitle track or one of its further
// channels: a handle of its own, a name and the cues it owns, with the
// track record the project file stores.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/Handles.h"

class LSubtitleClip;

class LSubtitleTrack {
 public:
  // Takes a new handle; no name, no cues.
  LSubtitleTrack();
  // Keeps the handle and the name and copies every cue (a cue that cannot
  // be copied is reported and left out).
  LSubtitleTrack(const LSubtitleTrack& other);
  LSubtitleTrack& operator=(const LSubtitleTrack&) = delete;
  ~LSubtitleTrack();

  // Clears text and writes "h=" and "&name=" (percent-encoded, at most 259
  // bytes); no line end.
  void WriteParams(LStringA* text) const;
  // "h" by the handle rule; "name" (at most 259 characters, empty when
  // missing).
  void ReadParams(const char* text);
  void ReadParams(const LParamMap& map);

  // Puts the cue at the front; null does nothing.
  void PushClip(LSubtitleClip* clip);
  LSubtitleClip* FindClip(LHandle clipHandle) const;  // null for 0
  // Unlinks the cue and gives it to the caller; null when not held.
  LSubtitleClip* UnlinkClip(LHandle clipHandle);
  void ClearClips();
  // Destroys the cues whose text is empty; the others keep their order.
  void RemoveEmptySubtitles();
  bool HasClips() const { return clips != nullptr; }

  LSubtitleTrack* next = nullptr;  // the following channel of a sequence
  LHandle handle;
  LStringW name;
  LSubtitleClip* clips = nullptr;  // owned, linked through LClip::next
};

// Destroys a channel list and every cue in it.
void FreeSubtitleTrackList(LSubtitleTrack*& list);
