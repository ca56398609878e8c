// LClipSet: track clips taken out of a sequence with their transitions, as
// the main window keeps them for pasting: six header values and a flag that
// the editing commands fill, and the entries in order.
#pragma once

#include <cstdint>

#include "project/ClipRefList.h"

class LClip;
class LTransition;

struct LClipSetEntry {
  LClipSetEntry* next = nullptr;
  LClip* clip = nullptr;              // owned
  LTransition* transition = nullptr;  // owned; null for none
  int64_t time = 0;
  int32_t number = 0;
  bool flag = false;
};

struct LClipSet {
  LClipSet() = default;
  LClipSet(const LClipSet&) = delete;
  LClipSet& operator=(const LClipSet&) = delete;
  ~LClipSet() { Clear(); }
  void Clear();  // destroys the entries

  int64_t values[6] = {};
  bool flag = false;
  LClipSetEntry* entries = nullptr;  // owned, in order
};

// Replaces destination's entries by copies of source's: a clone of each
// clip (same handle) and a copy of its transition, with the header values;
// an entry whose clip cannot be cloned is left out.
void CopyClipSet(LClipSet& destination, const LClipSet& source);

// True when the list holds a clip and every clip in it shows a text clip.
bool AllTextClips(const LClipRefList& clips);
