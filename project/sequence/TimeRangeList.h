// A list of time ranges {start, end} in milliseconds, kept in order with its
// tail: the gaps of a timeline.
#pragma once

#include <cstdint>

struct LTimeRange {
  LTimeRange* next = nullptr;
  int64_t start = 0;
  int64_t end = 0;
};

class LTimeRangeList {
 public:
  LTimeRangeList() = default;
  LTimeRangeList(const LTimeRangeList&) = delete;
  LTimeRangeList& operator=(const LTimeRangeList&) = delete;
  ~LTimeRangeList() { Clear(); }

  // Appends at the end; false when memory runs out (reported).
  bool Append(int64_t start, int64_t end);
  void Clear();
  const LTimeRange* First() const { return head_; }

 private:
  LTimeRange* head_ = nullptr;
  LTimeRange** tail_ = &head_;
};
