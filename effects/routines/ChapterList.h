// LChapterList: the chapter points of a disc or file being authored, as
// millisecond times kept ascending and unique at frame precision (two times
// whose "h:mm:ss.ff" labels agree count as one point).
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kMaxChapterPoints = 99;

class LChapterList {
 public:
  LChapterList() = default;
  explicit LChapterList(double frameRate) : frameRate_(frameRate) {}

  // "h:mm:ss.ff" of the time at the list's frame rate, "-" first for a
  // negative time.
  std::string FormatTime(int64_t timeMs) const;
  // True when a stored time has the same label.
  bool Contains(int64_t timeMs) const;
  // Inserts in order; false for a duplicate or when the list is full.
  bool Add(int64_t timeMs);
  // Keeps the first time and every later one more than 2 s after the last
  // kept time and more than 2 s before the end.
  void Prune(int64_t endMs);

  int64_t Count() const { return count_; }
  int64_t At(int64_t i) const { return times_[i]; }
  double FrameRate() const { return frameRate_; }

 private:
  double frameRate_ = 25.0;
  int64_t times_[kMaxChapterPoints] = {};
  int64_t count_ = 0;
};
