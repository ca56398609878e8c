/*
 * Keeps chapter times sorted and distinct in a fixed array. FormatTime's label decides equality,
 * so Add refuses a time through Contains before shifting later entries up from the end.
 */
#include "effects/routines/ChapterList.h"

#include <cstdio>

std::string LChapterList::FormatTime(int64_t timeMs) const {
  const bool negative = timeMs < 0;
  const int64_t t = negative ? -timeMs : timeMs;
  // For 3723400 ms at 25 frames per second this gives 1, 2, 3 and frame 10, so "1:02:03.10".
  const int64_t hours = t / 3600000;
  const int64_t minutes = t / 60000 - hours * 60;
  const int64_t seconds = t / 1000 - (t / 60000) * 60;
  const int64_t frames = static_cast<int64_t>(static_cast<double>(t % 1000) * 0.001 * frameRate_ + 0.5);
  char text[64];
  std::snprintf(text, sizeof text, "%s%d:%.2d:%.2d.%.2d", negative ? "-" : "", static_cast<int>(hours),
                static_cast<int>(minutes), static_cast<int>(seconds), static_cast<int>(frames));
  return text;
}

bool LChapterList::Contains(int64_t timeMs) const {
  const std::string label = FormatTime(timeMs);
  for (int64_t i = 0; i < count_; ++i)
    if (FormatTime(times_[i]) == label) return true;
  return false;
}

bool LChapterList::Add(int64_t timeMs) {
  if (count_ >= kMaxChapterPoints || Contains(timeMs)) return false;
  int64_t at = 0;
  while (at < count_ && times_[at] <= timeMs) ++at;
  for (int64_t i = count_; i > at; --i) times_[i] = times_[i - 1];
  times_[at] = timeMs;
  ++count_;
  return true;
}

// Gaps are measured from the last kept point: 0, 1500, 3000 and 9000 with the end at 10000 leave 0
// and 3000.
void LChapterList::Prune(int64_t endMs) {
  if (count_ == 0) {
    // The first point is always kept; an empty list keeps a start at 0.
    times_[0] = 0;
    count_ = 1;
    return;
  }
  int64_t kept = 1;
  for (int64_t i = 1; i < count_; ++i) {
    if (times_[i] > times_[kept - 1] + 2000 && times_[i] < endMs - 2000) times_[kept++] = times_[i];
  }
  count_ = kept;
}
