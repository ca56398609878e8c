/*
 * Reads the peak file of each segment in portions and feeds its bytes to LWindowLevels, which
 * turns them into one mean square per window and keeps only the loudest. The smallest level kept
 * is then the result. Windows run on across segment borders, because the collector is not reset
 * between segments.
 */
#include "audio/cache/PeakLevelScan.h"

#include <cmath>

#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/PeakBytes.h"
#include "base/files/FileRetry.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"

namespace {

constexpr int64_t kRecordsPerRead = 8192;
// Kept window levels: the loudest 5 % of 300 hours of 50 ms windows; a
// damaged length asking for more is refused.
constexpr int64_t kMaxKept = 1 << 20;

class LWindowLevels {
 public:
  LWindowLevels(int64_t windowRecords, int64_t kept) : windowRecords_(windowRecords), kept_(static_cast<size_t>(kept), 0.0f) {}

  void Take(uint8_t byte, float threshold) {
    // Bytes at or below the threshold are left out of the mean altogether, so quiet gaps in a
    // window do not lower its level.
    if (byte > threshold) {
      count_ += 1.0f;
      sum_ += static_cast<float>(byte) * static_cast<float>(byte);
    }
  }
  void EndRecord() {
    if (++inWindow_ >= windowRecords_) Commit();
  }
  void Commit() {
    // A window without counted bytes takes no slot; this also avoids dividing by zero.
    if (count_ != 0.0f && sum_ / count_ != 0.0f) {
      float m = sum_ / count_;
      size_t first = kept_.size() > 1 ? 1 : 0;
      size_t slot = first;
      for (size_t i = first; i < kept_.size(); ++i) {
        if (kept_[i] == 0.0f) {
          slot = i;
          break;
        }
        // Empty slots are filled first; after that a window must be louder than the quietest one
        // kept, which it replaces.
        if (kept_[i] < kept_[slot]) slot = i;
      }
      if (m > kept_[slot]) kept_[slot] = m;
    }
    sum_ = count_ = 0.0f;
    inWindow_ = 0;
  }
  float Finish() {
    // The last window is usually partly filled and still counts.
    Commit();
    size_t first = kept_.size() > 1 ? 1 : 0;
    float smallest = 0.0f;
    for (size_t i = first; i < kept_.size(); ++i) {
      // Zero marks an empty slot, not a level, so it must not become the smallest.
      if (kept_[i] != 0.0f && (smallest == 0.0f || kept_[i] < smallest)) smallest = kept_[i];
    }
    if (smallest == 0.0f) smallest = kept_[0];
    if (smallest == 0.0f) return 0.0f;
    // Back from mean square to a byte, rounded: 10000 gives 100, returned as about 0.392.
    uint8_t byte = static_cast<uint8_t>(std::sqrt(smallest) + 0.5f);
    return static_cast<float>(byte) * 0.003921569f;
  }

 private:
  int64_t windowRecords_;
  std::vector<float> kept_;
  float sum_ = 0.0f;
  float count_ = 0.0f;
  int64_t inWindow_ = 0;
};

}  // namespace

int32_t ScanPeakLevel(const std::vector<LAudioSegment>& segments, int32_t rate, int32_t channels,
                      LPeakLevelScanOptions options, LProgressSink* progress, float* level) {
  *level = 0.0f;
  if (rate <= 0 || channels <= 0 || channels > 255) return 2;
  int64_t windowFrames = rate * (options.windowMs / 1000) + rate * (options.windowMs % 1000) / 1000;
  // A record is one channel's pair of bytes. At 44100 Hz and 50 ms a window has 2205 frames, in
  // stereo 2 * 2205 / 256 = 17 records.
  int64_t windowRecords = channels * windowFrames / kPeakBlockFrames;
  if (windowFrames <= 0 || windowRecords <= 0) return 2;
  int64_t total = 0;
  for (const LAudioSegment& segment : segments) total += segment.frameCount;
  int64_t windows = total / windowFrames;
  // 1000 windows at a fraction of 0.95 give 1000 - 950 = 50 slots.
  int64_t kept = windows - static_cast<int64_t>(static_cast<float>(windows) * options.fraction + 0.5f);
  if (kept < 1) kept = 1;
  if (kept > kMaxKept) return 2;
  LWindowLevels levels(windowRecords, kept);
  std::vector<uint8_t> records(static_cast<size_t>(kRecordsPerRead * 2));
  const double count = static_cast<double>(segments.size());
  for (size_t s = 0; s < segments.size(); ++s) {
    const LAudioSegment& segment = segments[s];
    // Silent segments have no file to read, yet their frames were counted in total.
    if (segment.id >= kAudioCacheNoId) continue;
    LFileHandle file = OpenCacheFileShared(segment.id, kGrfExtension);
    if (file == kInvalidFileHandle) return 2;
    // The start is rounded down to a whole block: stereo from frame 1000 begins at block 3, byte
    // 12.
    uint64_t at = static_cast<uint64_t>(channels * (segment.startFrame / kPeakBlockFrames) * 2);
    int64_t c = channels * segment.frameCount / kPeakBlockFrames;
    for (int64_t done = 0; done < c;) {
      if (progress && progress->IsCancelled()) {
        PlatformCloseFile(file);
        return 1;
      }
      // Each segment has an equal share whatever its length: halfway through the second of four
      // gives 0.375.
      if (progress) progress->SetProgress((static_cast<double>(done) / static_cast<double>(c) + s) / count);
      int64_t d = c - done < kRecordsPerRead ? c - done : kRecordsPerRead;
      uint64_t got = 0;
      if (!PlatformReadFileAt(file, records.data(), static_cast<uint64_t>(d * 2), at, &got) ||
          got < static_cast<uint64_t>(d * 2)) {
        PlatformCloseFile(file);
        return 2;
      }
      for (int64_t r = 0; r < d; ++r) {
        levels.Take(records[static_cast<size_t>(2 * r)], options.byteThreshold);
        levels.Take(records[static_cast<size_t>(2 * r + 1)], options.byteThreshold);
        levels.EndRecord();
      }
      at += got;
      done += d;
    }
    PlatformCloseFile(file);
  }
  *level = levels.Finish();
  return 0;
}
