// LClipGroup: track clips of one sequence that the sequence window selects,
// moves and edits together, named by handle, with the group record the
// project file stores.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "project/HandleList.h"

class LSequence;

class LClipGroup {
 public:
  LClipGroup() = default;
  // The same members (a member that cannot be copied is reported and left out).
  LClipGroup(const LClipGroup& other);
  LClipGroup& operator=(const LClipGroup&) = delete;
  virtual ~LClipGroup() = default;

  // Virtual operations, in slot order.
  // "members=N&hmember0=H0&hmember1=H1..." (the text is emptied first).
  virtual void WriteRecord(LStringA* text) const;
  // Replaces the members by those of the record; always 0.
  virtual int32_t ReadRecord(const char* text);

  // Appends a member; false when memory runs out (reported).
  bool AddMember(LHandle handle) { return AppendToHandleArray(members, handle); }
  bool Contains(LHandle handle) const { return FindInHandleArray(members, handle) >= 0; }
  // Moves to other every member whose track clip on the sequence's tracks
  // starts at or after position; members not on those tracks stay.
  void SplitAt(LClipGroup& other, const LSequence& sequence, int64_t position);

  LClipGroup* next = nullptr;  // the next group of the sequence
  LHandleArray members;
};
