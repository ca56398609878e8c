/*
 * Turns the copy ranges of a sequence into the ordered list of pieces to write. The ranges are
 * first shortened to start on key frames, then their total is weighed against the sequence length,
 * and finally copy pieces and encoded gaps are laid out in turn. The range list is changed in
 * place and must be sorted by timeline start before the pieces are built.
 */
#include "export/lossless/LosslessPieces.h"

#include "base/text/Strings.h"

namespace {

bool Append(std::vector<LLosslessPiece>* pieces, bool copy, const char16_t* path, int64_t start, int64_t end) {
  LLosslessPiece piece;
  piece.isCopy = copy;
  if (copy && path) {
    int32_t i = 0;
    for (; i < 259 && path[i]; ++i) piece.path[i] = path[i];
    piece.path[i] = 0;
  }
  piece.start = start;
  piece.end = end;
  pieces->push_back(piece);
  return true;
}

}  // namespace

// Only the starts move, so each range loses the same length on both time scales: timeline
// 1000-5000 from source 3000-7000 with distance 800 becomes 1800-5000 from 3800-7000. Survivors
// are packed to the front; kept never passes i, so no unread range is overwritten.
void MoveRangesToKeyFrames(std::vector<LLosslessCopyRange>* ranges, const std::vector<int64_t>& distances) {
  uint64_t kept = 0;
  for (uint64_t i = 0; i < ranges->size() && i < distances.size(); ++i) {
    LLosslessCopyRange r = (*ranges)[i];
    if (distances[i] < 0) continue;
    r.sourceStart += distances[i];
    r.timelineStart += distances[i];
    if (r.sourceEnd - r.sourceStart <= 0) continue;
    (*ranges)[kept++] = r;
  }
  ranges->resize(kept);
}

bool LosslessShareReached(const std::vector<LLosslessCopyRange>& ranges, int64_t sequenceLength, bool userAsked) {
  if (sequenceLength <= 0) return false;
  int64_t copied = 0;
  for (const LLosslessCopyRange& r : ranges) copied += r.sourceEnd - r.sourceStart;
  double share = static_cast<double>(copied) / static_cast<double>(sequenceLength);
  // With 8400 of 10000 ms copied the share is 0.84: enough when the user asked, too little
  // otherwise.
  return share >= (userAsked ? 0.1 : 0.85);
}

bool BuildLosslessPieces(const std::vector<LLosslessCopyRange>& ranges, const char16_t* path, int64_t playedIn,
                         int64_t playedOut, std::vector<LLosslessPiece>* pieces) {
  pieces->clear();
  int64_t g = playedIn;
  uint64_t i = 0;
  // Times of the ranges are timeline times; a range at 0 starts the file.
  if (!ranges.empty() && ranges[0].timelineStart == 0) {
    if (!Append(pieces, true, path, ranges[0].sourceStart, ranges[0].sourceEnd)) return false;
    g = ranges[0].timelineEnd;
    i = 1;
  }
  // g is the timeline position covered so far. For played range 1000-10000 and a range at
  // 3000-6000 from source 500-3500, the pieces are gap 0-2000, copy 500-3500 and gap 5000-9000.
  for (; i < ranges.size(); ++i) {
    const LLosslessCopyRange& r = ranges[i];
    if (g < r.timelineStart && !Append(pieces, false, nullptr, g - playedIn, r.timelineStart - playedIn))
      return false;
    if (!Append(pieces, true, path, r.sourceStart, r.sourceEnd)) return false;
    g = r.timelineEnd;
  }
  if (g < playedOut && !Append(pieces, false, nullptr, g - playedIn, playedOut - playedIn)) return false;
  return true;
}
