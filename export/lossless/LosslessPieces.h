// The plan of a lossless export: pieces in output order, each either a
// range of the source file whose packets are copied (source-file times) or
// a gap of the sequence that is rendered and encoded (sequence times from
// the played in-point); and the copy ranges they are made from.
#pragma once

#include <cstdint>
#include <vector>

struct LLosslessPiece {
  bool isCopy = false;
  char16_t path[260] = {};  // copy pieces only; at most 259 characters kept
  int64_t start = 0;        // ms
  int64_t end = 0;
};

// A stretch of the timeline that shows the chosen source file unchanged.
struct LLosslessCopyRange {
  int64_t timelineStart = 0;
  int64_t timelineEnd = 0;
  int64_t sourceStart = 0;
  int64_t sourceEnd = 0;
};

// Moves each range's start to the first key frame at or after it: distance
// -1 drops the range (no key frame), else both starts move later by it and
// a range left empty is dropped. distances holds one value per range.
void MoveRangesToKeyFrames(std::vector<LLosslessCopyRange>* ranges, const std::vector<int64_t>& distances);

// Whether the copied share of the sequence is worth the lossless path:
// 10 % when the user asked for it, 85 % when it is tried on their behalf.
bool LosslessShareReached(const std::vector<LLosslessCopyRange>& ranges, int64_t sequenceLength, bool userAsked);

// The pieces of ranges sorted by timeline start over the played range
// [playedIn, playedOut]: copy pieces of path, gap pieces between them and
// up to the played out-point. False when memory runs out.
bool BuildLosslessPieces(const std::vector<LLosslessCopyRange>& ranges, const char16_t* path, int64_t playedIn,
                         int64_t playedOut, std::vector<LLosslessPiece>* pieces);
