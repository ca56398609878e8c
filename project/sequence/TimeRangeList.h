// A list of time ranges {start, end} in milliseconds, in order: the gaps of
// a timeline.
#pragma once

#include <cstdint>

#include "project/TailList.h"

struct LTimeRange {
  LTimeRange* next = nullptr;
  int64_t start = 0;
  int64_t end = 0;
};

class LTimeRangeList : public LTailList<LTimeRange> {
 public:
  // Appends at the end; false when memory runs out (reported).
  bool Append(int64_t start, int64_t end) {
    LTimeRange* range = AppendNode();
    if (range) *range = LTimeRange{nullptr, start, end};
    return range != nullptr;
  }
};
