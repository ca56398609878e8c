// A list of references to clips that others own (lookups that collect clips,
// the clip sets of the editing commands), in order.
#pragma once

#include "project/TailList.h"

class LClip;

struct LClipRef {
  LClipRef* next = nullptr;
  LClip* clip = nullptr;  // not owned
};

class LClipRefList : public LTailList<LClipRef> {
 public:
  // Appends at the end; false when memory runs out (reported).
  bool Append(LClip* clip) {
    LClipRef* ref = AppendNode();
    if (ref) ref->clip = clip;
    return ref != nullptr;
  }
};
