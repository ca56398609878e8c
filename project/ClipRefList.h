// A list of references to clips that others own (lookups that collect clips,
// the clip sets of the editing commands), kept in order with its tail.
#pragma once

class LClip;

struct LClipRef {
  LClipRef* next = nullptr;
  LClip* clip = nullptr;  // not owned
};

class LClipRefList {
 public:
  LClipRefList() = default;
  LClipRefList(const LClipRefList&) = delete;
  LClipRefList& operator=(const LClipRefList&) = delete;
  ~LClipRefList() { Clear(); }

  // Appends at the end; false when memory runs out (reported).
  bool Append(LClip* clip);
  void Clear();
  LClipRef* First() const { return head_; }
  bool IsEmpty() const { return head_ == nullptr; }

 private:
  LClipRef* head_ = nullptr;
  LClipRef** tail_ = &head_;
};
