// The sequences a walk through nested sequences has entered, innermost
// first, kept on the stack of the walk: a damaged project whose sequences
// contain one another is then walked through each of them only once.
#pragma once

#include "project/Handles.h"

struct LNestingPath {
  LHandle sequence;
  const LNestingPath* outer;

  bool Contains(LHandle handle) const {
    for (const LNestingPath* p = this; p; p = p->outer)
      if (p->sequence == handle) return true;
    return false;
  }
};
