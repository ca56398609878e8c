/*
 * Collects the peak blocks of a frame range across a segment list, then folds such blocks into a
 * chosen number of columns. Collecting walks the segments in order, takes each one's blocks from
 * its cache file, or zeros where there is none, and applies gain and the channel merge before
 * appending. Folding works on the bytes alone, so it needs the pair width and frame span the
 * blocks were collected with.
 */
#include "audio/cache/WaveformPeakReader.h"

#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/PeakBytes.h"
#include "base/files/FileRetry.h"
#include "base/text/Strings.h"

namespace {

// The peaks of about 300 hours of 8-channel audio; a larger request is refused.
constexpr uint64_t kMaxPeakBytes = uint64_t{1} << 28;

}  // namespace

int64_t ReadSegmentPeaks(const std::vector<LAudioSegment>& segments, int32_t channels, int64_t firstFrame,
                         int64_t frameSpan, LPeakReadOptions options, std::vector<uint8_t>* pairs) {
  pairs->clear();
  if (channels <= 0 || channels > 255 || frameSpan <= 0 || firstFrame < 0) return 0;
  const int64_t width = options.mono ? 2 : 2 * channels;
  const int64_t fileWidth = 2 * channels;
  // Rounds up, so that a partial block at the end still counts: 257 frames need 2 blocks.
  const int64_t wanted = (frameSpan + kPeakBlockFrames - 1) / kPeakBlockFrames;
  if (static_cast<uint64_t>(wanted) * fileWidth > kMaxPeakBytes) return 0;
  pairs->reserve(static_cast<size_t>(wanted * width));
  std::vector<uint8_t> raw;
  int64_t offset = firstFrame;
  int64_t produced = 0;
  for (const LAudioSegment& segment : segments) {
    if (produced >= wanted) break;
    // Segments that end at or before the start of the range are skipped, and offset becomes
    // relative to the next one.
    if (offset >= segment.frameCount) {
      offset -= segment.frameCount;
      continue;
    }
    int64_t blocks = (segment.frameCount - offset + kPeakBlockFrames - 1) / kPeakBlockFrames;
    if (blocks > wanted - produced) blocks = wanted - produced;
    raw.assign(static_cast<size_t>(blocks * fileWidth), 0);
    if (segment.id < kAudioCacheNoId) {
      LFileHandle file = OpenCacheFileShared(segment.id, kGrfExtension);
      if (file == kInvalidFileHandle) break;
      uint64_t done = 0;
      // Divides before multiplying, so the read begins on a whole block: in stereo, frame 1000
      // lies in block 3, at byte 12.
      uint64_t at = static_cast<uint64_t>((segment.startFrame + offset) / kPeakBlockFrames * fileWidth);
      PlatformReadFileAt(file, raw.data(), raw.size(), at, &done);
      PlatformCloseFile(file);
      blocks = static_cast<int64_t>(done) / fileWidth;  // a short read ends here
      raw.resize(static_cast<size_t>(blocks * fileWidth));
      if (options.applyGain) ScalePeakBytes(raw.data(), segment.gain, static_cast<int64_t>(raw.size()));
    }
    if (options.mono) {
      std::vector<uint8_t> merged(static_cast<size_t>(blocks * 2));
      MergePeakChannels(raw.data(), channels, blocks, merged.data());
      raw.swap(merged);
    }
    pairs->insert(pairs->end(), raw.begin(), raw.end());
    produced += blocks;
    if (blocks * kPeakBlockFrames < segment.frameCount - offset) break;  // the file ended early
    offset = 0;
  }
  return produced;
}

int64_t ReducePeakColumns(const std::vector<uint8_t>& pairs, int32_t pairWidth, int64_t frameSpan, int64_t columns,
                          std::vector<uint8_t>* out) {
  out->clear();
  const int64_t blocks = pairWidth > 0 ? static_cast<int64_t>(pairs.size()) / pairWidth : 0;
  if (columns <= 0 || frameSpan <= 0 || blocks == 0) return 0;
  // At least one frame per column keeps end above start, so last never falls below first.
  if (columns > frameSpan) columns = frameSpan;
  out->assign(static_cast<size_t>(columns * pairWidth), 0);
  int64_t start = 0;
  for (int64_t c = 0; c < columns; ++c) {
    // Each column takes the frames left divided by the columns left.
    int64_t end = start + (frameSpan - start) / (columns - c);
    // With 1000 frames in 3 columns the borders fall at 333 and 666; the middle column covers
    // frames 333 to 665 and so takes blocks 1 and 2.
    int64_t first = start / kPeakBlockFrames;
    int64_t last = (end - 1) / kPeakBlockFrames;
    uint8_t* column = out->data() + c * pairWidth;
    // Columns past the last block present keep their zeros.
    for (int64_t k = first; k <= last && k < blocks; ++k) {
      for (int32_t i = 0; i < pairWidth; ++i) {
        uint8_t v = pairs[static_cast<size_t>(k * pairWidth + i)];
        if (v > column[i]) column[i] = v;
      }
    }
    start = end;
  }
  return columns;
}
