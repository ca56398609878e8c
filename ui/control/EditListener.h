// LEditListener: how the curves, levels and gradient-stop editors tell their
// owner about an edit in three steps, so that the owner takes an undo
// snapshot at the start, updates its preview while changing and commits at
// the end.
#pragma once

class LEditListener {
 public:
  virtual ~LEditListener() = default;
  virtual void OnEditBegin() = 0;
  virtual void OnEditChanged() = 0;
  virtual void OnEditEnd() = 0;
};
