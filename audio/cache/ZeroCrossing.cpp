/*
 * Scans a stream forward in blocks and remembers for each channel the latest frame at which it
 * rose from zero or below to above zero. When these frames agree in all channels, the frame is an
 * exact candidate; otherwise the middle of a tighter group can become the approximate one. The
 * approximate frame serves only when no exact one turned up. The search moves the stream's read
 * position and does not restore it.
 */
#include "audio/cache/ZeroCrossing.h"

#include <vector>

namespace {
constexpr int64_t kBlockFrames = 8192;
int64_t Distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }
}  // namespace

bool FindNearestZeroCrossing(LAudioSource* stream, int64_t target, int64_t first, int64_t last, int64_t* frame) {
  if (!stream || stream->state != kAudioStateUsable) return false;
  int64_t length = stream->GetLength();
  if (target >= length) {
    *frame = length;
    return true;
  }
  if (target < first || target > last || stream->channels == 0) return false;
  if (first < 0) first = 0;
  int64_t range = (length < last ? length : last) - first;
  if (range < 1) return false;
  const int channels = stream->channels;
  stream->Seek(first);
  std::vector<float> block(static_cast<size_t>(kBlockFrames * channels));
  // -1 marks a channel that has not risen yet; until every channel has, there is no candidate.
  std::vector<int64_t> latest(static_cast<size_t>(channels), -1);
  int64_t exact = -1;
  int64_t approximate = -1;
  int64_t smallestSpread = INT64_MAX;
  for (int64_t done = 0; done < range;) {
    int64_t n = range - done < kBlockFrames ? range - done : kBlockFrames;
    stream->Read(block.data(), n);
    for (int64_t f = 0; f + 1 < n; ++f) {
      bool crossed = false;
      for (int c = 0; c < channels; ++c) {
        if (block[static_cast<size_t>(f * channels + c)] <= 0.0f && block[static_cast<size_t>((f + 1) * channels + c)] > 0.0f) {
          latest[static_cast<size_t>(c)] = first + done + f;
          crossed = true;
        }
      }
      if (!crossed) continue;
      int64_t earliest = INT64_MAX;
      int64_t newest = -1;
      for (int64_t t : latest) {
        if (t < 0) {
          earliest = -1;
          break;
        }
        earliest = t < earliest ? t : earliest;
        newest = t > newest ? t : newest;
      }
      if (earliest < 0) continue;
      if (earliest == newest) {
        if (exact < 0 || Distance(earliest, target) < Distance(exact, target)) exact = earliest;
      } else if (newest - earliest < smallestSpread) {
        smallestSpread = newest - earliest;
        // Rises at 100 and 106 have a spread of 6 and give frame 103.
        int64_t middle = earliest + (newest - earliest) / 2;
        if (approximate < 0 || Distance(middle, target) < Distance(approximate, target)) approximate = middle;
      }
      // Frames only go up from here, so later exact crossings would lie farther from the target.
      if (exact >= target) break;
    }
    if (exact >= target) break;
    done += n;
  }
  if (exact >= 0) {
    *frame = exact;
    return true;
  }
  if (approximate >= 0) {
    *frame = approximate;
    return true;
  }
  return false;
}
