// LMulticamPoint: one switch point of a sequence's multicam editing: from
// its position on, the listed tracks are hidden, and its transition (when
// it has one) plays at the switch. Its record is one value of the sequence
// record.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "project/HandleList.h"
#include "project/Handles.h"

class LTransition;

class LMulticamPoint {
 public:
  LMulticamPoint();  // a new handle, position 0, nothing hidden, no transition
  // The same handle and position, a copy of the hidden list, and the
  // transition made anew from its type and copied.
  LMulticamPoint(const LMulticamPoint& other);
  LMulticamPoint& operator=(const LMulticamPoint&) = delete;
  ~LMulticamPoint();

  // "vp=...&hl=...&td=...&tt=...": the transition's own record is
  // percent-encoded inside the text.
  void WriteText(LStringA* out) const;
  // False when the text names a transition type that cannot be made (the
  // point is then dropped by the reader).
  bool ReadText(const char* text);

  LMulticamPoint* next = nullptr;
  LHandle handle;
  int64_t position = 0;                // "vp"
  LHandleItem* hiddenTracks = nullptr;  // "hl": a set of track handles
  LTransition* transition = nullptr;   // owned; "tt" its type, "td" its record
};
