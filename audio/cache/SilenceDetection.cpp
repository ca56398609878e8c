/*
 * Finds the silence at both ends of a segment list, first roughly on the peak bytes and then on
 * the samples. All peak bytes are counted first, because TrimThresholdsOf needs the whole
 * histogram before either scan can run. The forward and backward scans share LDetector::Window and
 * each give a boundary and the last position still silent. Walk then moves each boundary outwards
 * over a fade, but not past that silent position. Cancelling is checked between the stages and
 * inside Walk.
 */
#include "audio/cache/SilenceDetection.h"

#include <cmath>
#include <new>

#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/PeakBytes.h"
#include "base/files/FileRetry.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"

namespace {

// Must stay in falling order for the binary search in Count, and its length must match the
// histogram arrays, which use the same index.
constexpr uint8_t kLevels[21] = {227, 202, 180, 160, 143, 127, 113, 101, 90, 64, 45,
                                 32,  22,  16,  11,  8,   5,   4,   2,   1,  0};
// Blocks per scan portion; a window is cut off at the portion's edge.
constexpr int64_t kPortionBlocks = 8192;
constexpr uint64_t kMaxPeakBytes = uint64_t{1} << 28;
constexpr int64_t kMaxWindows = 10000;

int8_t Decibels(double v) {
  if (v <= 0.0) return -127;
  double db = std::round(20.0 * std::log10(v));
  // Limited to fit int8_t; 0.5 gives -6.
  return static_cast<int8_t>(db <= -127.0 ? -127 : db > 127.0 ? 127 : db);
}

bool Cancelled(LProgressSink* progress) { return progress && progress->IsCancelled(); }

// The merged peak byte (largest of all channels' bytes) of each whole block of a segment.
std::vector<uint8_t> SegmentPeaks(const LAudioSegment& segment, int32_t channels) {
  std::vector<uint8_t> peaks;
  char16_t path[kMaxPath];
  const int64_t width = 2 * channels;
  int64_t blocks = segment.frameCount / kPeakBlockFrames;
  // Silent, very short or oversized segments return no peaks, and so does a file that cannot be
  // opened. Their frames still count in the positions, but the scans find no sound in them.
  if (segment.id >= kAudioCacheNoId || blocks <= 0 || static_cast<uint64_t>(blocks * width) > kMaxPeakBytes ||
      !BuildAudioCachePath(path, segment.id, kGrfExtension)) {
    return peaks;
  }
  LFileHandle file = OpenCacheFileShared(path);
  if (file == kInvalidFileHandle) return peaks;
  std::vector<uint8_t> raw(static_cast<size_t>(blocks * width));
  uint64_t done = 0;
  PlatformReadFileAt(file, raw.data(), raw.size(), static_cast<uint64_t>(segment.startFrame / kPeakBlockFrames * width),
                     &done);
  PlatformCloseFile(file);
  peaks.resize(static_cast<size_t>(static_cast<int64_t>(done) / width));  // a short read keeps the whole blocks
  for (size_t k = 0; k < peaks.size(); ++k) {
    uint8_t largest = 0;
    for (int64_t i = 0; i < width; ++i) largest = raw[k * width + i] > largest ? raw[k * width + i] : largest;
    peaks[k] = largest;
  }
  return peaks;
}

struct LDetector {
  int32_t rate;
  int32_t channels;
  LTrimThresholds limits{};
  uint8_t floorByte = 0;
  int64_t histogram[21] = {};
  uint8_t thresholdByte = 0;
  int64_t windowBlocks = 1;
  int64_t total = 0;
  bool startFound = false;  // a start at frame 0 is sound, not "none found"
  int64_t startEnd = 0;
  int64_t endFirst = 0;
  int64_t lastSilentStart = 0;
  int64_t lastSilentEnd = 0;

  void Count(uint8_t d) {
    if (floorByte == 0 || d < floorByte) floorByte = d;
    int bin = 0;
    // Anything above 16 goes to bin 0. For the rest the search finds the first entry below d: 10
    // lies between 11 and 8 and lands in bin 15, while 0 has no entry below it and ends in bin 20.
    if (d <= 16) {
      int low = 0, high = 20;
      while (low < high) {
        int mid = (low + high) / 2;
        if (d > kLevels[mid]) {
          high = mid;
        } else {
          low = mid + 1;
        }
      }
      bin = low;
    }
    ++histogram[bin];
  }

  // One window's level test; returns true when the scan ends.
  bool Window(const uint8_t* blocks, int64_t count, int64_t step, int64_t p, bool* loud, int64_t* lastSilent,
              int64_t* candidate, bool* candidateSet) {
    int64_t sum = 0;
    int64_t k = 0;
    for (int64_t j = 0; j < count; ++j) {
      // step is 1 for the forward scan and -1 for the backward one, so blocks points at the
      // window's first block in scan direction.
      uint8_t d = blocks[j * step];
      if (d > floorByte) *loud = true;
      // loud is kept by the caller from window to window, so lastSilent stops moving for good at
      // the first byte above the floor.
      if (!*loud) *lastSilent = p;
      // Only the unbroken run from the window's first block counts; a window that starts at or
      // below the threshold has k 0 and is passed over.
      if (d <= thresholdByte) break;
      sum += static_cast<int64_t>(d - thresholdByte) * (d - thresholdByte);
      ++k;
    }
    if (k < 1) return false;
    uint8_t level = static_cast<uint8_t>(static_cast<int64_t>(std::sqrt(static_cast<double>(sum))) / k);
    if (level <= thresholdByte) return false;
    bool above = level / 255.0f > limits.threshold;
    if (!*candidateSet || above) {
      *candidate = p;
      *candidateSet = true;
    }
    // The scan goes on until a window is above the limit and a byte above the floor has been seen;
    // until then a later window above the limit replaces the candidate.
    return *loud && above;
  }
};

// RMS levels in dB of w-frame windows from q0, each step frames further (clamped).
std::vector<float> MeasureLevels(LAudioSource* source, int64_t q0, int64_t step, int64_t count, int64_t w) {
  std::vector<float> levels;
  std::vector<float> buffer(static_cast<size_t>(w * source->channels));
  int64_t length = source->GetLength();
  for (int64_t j = 0; j < count; ++j) {
    int64_t q = q0 + j * step;
    // Windows past the end repeat the last whole one, so there are always count levels; a source
    // shorter than w is read from 0.
    if (q > length - w) q = length - w;
    if (q < 0) q = 0;
    source->Seek(q);
    source->Read(buffer.data(), w);
    double sum = 0.0;
    for (float v : buffer) sum += static_cast<double>(v) * v;
    double rms = std::sqrt(sum / static_cast<double>(buffer.size()));
    // Silence has no logarithm and gets the same -127 that Decibels uses.
    levels.push_back(rms > 0.0 ? static_cast<float>(20.0 * std::log10(rms)) : -127.0f);
  }
  return levels;
}

// The slope of the least-squares line through n levels, in dB per window: -20, -22, -24 gives -2.
// The caller must make sure that from + n stays within levels.
double Trend(const std::vector<float>& levels, size_t from, size_t n) {
  if (n < 2) return 0.0;
  double mx = static_cast<double>(n - 1) / 2.0, my = 0.0;
  for (size_t j = 0; j < n; ++j) my += levels[from + j];
  my /= static_cast<double>(n);
  double sxy = 0.0, sxx = 0.0;
  for (size_t j = 0; j < n; ++j) {
    sxy += (j - mx) * (levels[from + j] - my);
    sxx += (j - mx) * (j - mx);
  }
  return sxy / sxx;
}

// The walk over falling levels from a boundary; *g the windows to move by.
int32_t Walk(LAudioSource* source, int64_t origin, int64_t direction, int64_t n, int64_t h, int64_t w,
             int8_t floorLevel, LProgressSink* progress, int64_t* g) {
  *g = n > 10 ? n - 10 : n - 1;
  bool falling = true;
  size_t i = 0;
  int64_t base = 0;
  std::vector<float> levels;
  // n counts the windows still ahead and shrinks as i grows. Ten are needed for the short trend,
  // so shorter stretches keep the value of *g set above.
  while (n > 10) {
    if (Cancelled(progress)) return 1;
    size_t remaining = levels.size() - i;
    // Measures again from the current window when a capped batch runs low. Afterwards at least
    // min(50, n) levels remain, which covers the trend over 10.
    if (levels.empty() || (remaining < 50 && static_cast<int64_t>(remaining) < n)) {
      base += static_cast<int64_t>(i);
      levels = MeasureLevels(source, origin + direction * base * h, direction * h, n < kMaxWindows ? n : kMaxWindows, w);
      i = 0;
      remaining = levels.size();
    }
    bool advance = false;
    if (Trend(levels, i, 10) < 0.0) {
      falling = true;
      advance = true;
    } else {
      // Remembers where the fall last stopped; this is the answer if the windows run out before
      // one of the returns below.
      if (falling) *g = base + static_cast<int64_t>(i);
      falling = false;
      size_t span = static_cast<size_t>(n < 50 ? n : 50);
      if (span > remaining) span = remaining;
      float loudest = -127.0f;
      for (size_t j = 0; j < span; ++j) loudest = levels[i + j] > loudest ? levels[i + j] : loudest;
      // A rise over 10 windows may be just a bump, so the walk goes on while the longer span still
      // falls.
      if (Trend(levels, i, span) < -0.00001) {
        // Flat and no more than 30 dB above the floor counts as background: with a floor of -60
        // dB, nothing in the span may exceed -30 dB.
        advance = true;
      } else if (loudest <= floorLevel + 30) {
        *g = base + static_cast<int64_t>(i);
        return 0;
      } else if (Trend(levels, i, remaining) < -0.0000001) {
        // Still loud, but falling over everything measured ahead, so the fade has not ended yet.
        falling = true;
        advance = true;
      } else {
        *g = base + static_cast<int64_t>(i);
        return 0;
      }
    }
    if (advance) {
      ++i;
      --n;
    }
  }
  return 0;
}

}  // namespace

// Starts at the table entry equal to f or just below it, then climbs to louder entries while their
// bins are fuller, stopping at a local peak of the histogram. For f = 10 the start is entry 15
// (value 8); if it stays there, the threshold is -30 dB, about 0.0316.
LTrimThresholds TrimThresholdsOf(uint8_t f, const int64_t histogram[21]) {
  int b = 0;
  for (int i = 20; i >= 0; --i) {
    if (kLevels[i] == f) {
      b = i;
      break;
    }
    if (f < kLevels[i]) {
      b = i + 1 < 20 ? i + 1 : 20;
      break;
    }
  }
  while (b > 0 && histogram[b - 1] > histogram[b]) --b;
  LTrimThresholds t;
  t.floorLevel = Decibels(f / 255.0);
  t.thresholdLevel = Decibels(kLevels[b] / 255.0);
  // Loud material is held to -24 dB. This has to come before the power below, so that threshold
  // matches the level.
  if (t.thresholdLevel >= -23) t.thresholdLevel = -24;
  if (t.floorLevel >= -23) t.floorLevel = -24;
  t.threshold = static_cast<float>(std::pow(10.0, t.thresholdLevel / 20.0));
  // The lower limit sets both values: a floor of 0 gives -127 dB and ends at -60 dB and 0.001.
  if (t.thresholdLevel < -60) {
    t.thresholdLevel = -60;
    t.threshold = 0.001f;
  }
  return t;
}

int32_t DetectTrimRegions(const std::vector<LAudioSegment>& segments, int32_t rate, int32_t channels,
                          LProgressSink* progress, LTrimRegion* endRegion, LTrimRegion* startRegion) {
  // 40 ms windows, 1764 frames at 44100 Hz; the walks move by half of that, 882 frames.
  const int64_t w = rate > 0 ? static_cast<int64_t>(rate) * 40 / 1000 : 0;
  if (rate <= 0 || channels <= 0 || channels > 255 || w <= 0) return 2;
  if (progress) progress->SetText(u"Detecting Silence", 0);
  LDetector det{rate, channels};
  std::vector<std::vector<uint8_t>> peaks;
  for (const LAudioSegment& segment : segments) {
    if (Cancelled(progress)) return 1;
    peaks.push_back(SegmentPeaks(segment, channels));
    for (uint8_t d : peaks.back()) det.Count(d);
    det.total += segment.frameCount;
  }
  det.limits = TrimThresholdsOf(det.floorByte, det.histogram);
  float th = det.limits.threshold;
  // The threshold on the peak bytes' scale, at least 1 for any positive value: 0.0316 gives 8,
  // while 0.001 would truncate to 0.
  det.thresholdByte = th <= 0.0f ? 0 : th >= 1.0f ? 255 : static_cast<uint8_t>(th * 255.0f) ? static_cast<uint8_t>(th * 255.0f) : 1;
  // 30 ms in whole blocks: at 44100 Hz, 1323 / 256 = 5.
  det.windowBlocks = (static_cast<int64_t>(rate) * 30 / 1000) / kPeakBlockFrames;
  if (det.windowBlocks < 1) det.windowBlocks = 1;
  if (Cancelled(progress)) return 1;

  // Forward scan for the start of sound.
  det.endFirst = det.total;
  det.lastSilentStart = 0;
  bool loud = false;
  int64_t offset = 0;
  for (size_t s = 0; s < peaks.size(); ++s) {
    const std::vector<uint8_t>& blocks = peaks[s];
    bool done = false;
    for (int64_t from = 0; from < static_cast<int64_t>(blocks.size()) && !done; from += kPortionBlocks) {
      int64_t to = from + kPortionBlocks < static_cast<int64_t>(blocks.size()) ? from + kPortionBlocks : blocks.size();
      for (int64_t k = from; k < to && !done; ++k) {
        int64_t count = to - k < det.windowBlocks ? to - k : det.windowBlocks;
        done = det.Window(blocks.data() + k, count, 1, offset + k * kPeakBlockFrames, &loud, &det.lastSilentStart,
                          &det.startEnd, &det.startFound);
      }
    }
    if (done) break;
    // Advances by the segment's full length, not by its blocks, so positions stay right after
    // segments with missing peaks.
    offset += segments[s].frameCount;
  }
  if (Cancelled(progress)) return 1;

  // Backward scan for its end.
  det.lastSilentEnd = det.total;
  loud = false;
  bool endSet = false;
  // Starts at the end and subtracts each segment's length before its blocks are scanned, so offset
  // is again that segment's first frame.
  offset = det.total;
  for (size_t s = peaks.size(); s-- > 0;) {
    offset -= segments[s].frameCount;
    const std::vector<uint8_t>& blocks = peaks[s];
    bool done = false;
    for (int64_t to = static_cast<int64_t>(blocks.size()); to > 0 && !done; to -= kPortionBlocks) {
      int64_t from = to - kPortionBlocks > 0 ? to - kPortionBlocks : 0;
      for (int64_t k = to - 1; k >= from && !done; --k) {
        int64_t count = k - from + 1 < det.windowBlocks + 1 ? k - from + 1 : det.windowBlocks + 1;
        bool set = endSet;
        done = det.Window(blocks.data() + k, count, -1, offset + k * kPeakBlockFrames, &loud, &det.lastSilentEnd,
                          &det.endFirst, &set);
        endSet = set;
      }
    }
    if (done) break;
  }
  if (Cancelled(progress)) return 1;

  // Refinement on the samples.
  LAudioSourceRef source(new (std::nothrow) LCachedAudioSource(segments.data(), static_cast<int32_t>(segments.size()),
                                                               rate, channels));
  const int64_t h = w / 2;
  // Without a usable source the length is 0, which leaves the start walk no windows.
  const int64_t length = source->state == kAudioStateUsable ? source->GetLength() : 0;
  if (!det.startFound) {
    // No sound found: the start region covers the whole length.
    det.startEnd = length;
  } else if (det.startEnd <= det.lastSilentStart) {
    det.startEnd = det.lastSilentStart;
  } else if (h == 0) {
    return 2;
  } else {
    int64_t a = det.startEnd < length ? det.startEnd : length;
    // Windows that fit before the boundary. At 44100 Hz with startEnd 44032 this is (44032 - 1764)
    // / 882 = 47.
    int64_t n = (a - w > 0 ? a - w : 0) / h;
    if (n > 9) {
      // Windows inside the known silence need no walk: with lastSilentStart 17664, 47 - 20 = 27
      // are left.
      if (det.lastSilentStart / h < n) n -= det.lastSilentStart / h;
      int64_t g = 0;
      int32_t status = Walk(source.get(), a, -1, n, h, w, det.limits.floorLevel, progress, &g);
      if (status != 0) return status;
      int64_t moved = a - g * h;
      // A walk of 20 windows moves 44032 back to 26392; the limit keeps the region from ending
      // before silence already found.
      det.startEnd = moved > det.lastSilentStart ? moved : det.lastSilentStart;
      if (det.startEnd < 0) det.startEnd = 0;
    }
  }
  if (det.lastSilentEnd <= det.endFirst) {
    det.endFirst = det.lastSilentEnd;
  } else {
    int64_t e = det.endFirst;
    int64_t n = (det.total - e > 0 ? det.total - e : 0) / h;
    if (n >= 10) {
      if ((det.total - det.lastSilentEnd) / h < n) n -= (det.total - det.lastSilentEnd) / h;
      int64_t g = 0;
      // The same walk forwards in time, following the fade-out from the last loud block towards
      // the end.
      int32_t status = Walk(source.get(), e, 1, n, h, w, det.limits.floorLevel, progress, &g);
      if (status != 0) return status;
      int64_t moved = e + g * h;
      if (moved > det.lastSilentEnd) moved = det.lastSilentEnd;
      det.endFirst = moved < det.total ? moved : det.total;
    }
  }
  *startRegion = LTrimRegion{0, det.startEnd, 0};
  *endRegion = LTrimRegion{det.endFirst, det.total, 0};
  // The regions are written only on this path; a cancelled or failed run leaves the caller's
  // values unchanged.
  return 0;
}
