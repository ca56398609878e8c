/*
 * Turns an entry's peak file into a type class. ClassifyAudioType merges the peak bytes of each
 * block into one level, and ClassifyEnvelope strips the silent ends, cuts the rest into windows
 * and lets two statistics vote on each. When the winner has less than three quarters of the votes,
 * RhythmClass decides instead, from how strongly changes of level repeat. A result of 0 means no
 * decision, as for an unreadable file or a failed transform.
 */
#include "audio/cache/AudioTypeClassifier.h"

#include <cmath>

#include "audio/cache/FftCorrelator.h"
#include "audio/cache/AudioCacheStore.h"

namespace {

// The rhythm test looks at most at this many onsets (about 3 hours at
// 48 kHz), so a long entry cannot ask for gigabytes of transform buffers.
constexpr int64_t kMaxOnsets = int64_t{1} << 20;
// Peak files above this size (about 60 hours of stereo at 48 kHz) are not classified.
constexpr uint64_t kMaxGrfBytes = uint64_t{1} << 28;

int32_t RhythmClass(const std::vector<uint8_t>& e, int64_t n) {
  if (n > kMaxOnsets) n = kMaxOnsets;
  int64_t size = 8;
  if (n > 2) {
    int64_t p = 1;
    while (p < n) p <<= 1;
    // At least twice n, so the zero padding keeps the circular correlation from wrapping onto the
    // lags used: 1000 onsets give 2048.
    size = 2 * p;
  }
  std::vector<float> onset(static_cast<size_t>(size), 0.0f);
  float previous = 0.0f;
  for (int64_t j = 0; j < n; ++j) {
    size_t at = static_cast<size_t>(2 * j + 2);
    // The caller's n keeps this in range: a length of 104 gives n = 50, so the last byte read is
    // e[103].
    float mean = (static_cast<float>(e[at]) + e[at + 1] + e[at + 2] + e[at + 3]) / 4.0f;
    onset[static_cast<size_t>(j)] = mean - previous;
    previous = mean;
  }
  LFftCorrelator correlator;
  if (!correlator.Init(size)) return 0;
  std::vector<float> r(static_cast<size_t>(size));
  correlator.Correlate(onset.data(), onset.data(), r.data());
  float c = 0.0f;
  bool any = false;
  for (float v : r) {
    if (!any || v > c) c = v;
    any = true;
  }
  if (c == 0.0f) return 0;
  for (int64_t l = 0; l < n; ++l) r[static_cast<size_t>(l)] /= c;
  double sum = 0.0;
  for (int64_t l = 1; l <= n - 2; ++l) {
    float v = r[static_cast<size_t>(l)];
    if (v < 0.0f) continue;
    bool peak = true;
    int64_t hi = (n < l + 25 ? n : l + 25) - 1;
    // A lag counts only when no lag within 25 of it is larger. Up to lag 25 that range includes
    // lag 0, normally the maximum, so the slope beside it stays out of the sum.
    for (int64_t g = l - 25 > 0 ? l - 25 : 0; g <= hi && peak; ++g) peak = v >= r[static_cast<size_t>(g)];
    if (peak) sum += v;
  }
  double ratio = sum * 1000.0 / static_cast<double>(n);
  // With 50000 onsets, a sum of 50 gives 1.0 and class 1, 60 gives 1.2 and class 3, and 61 gives
  // 1.22 and class 2.
  return ratio <= 1.04 ? 1 : ratio >= 1.21 ? 2 : 3;
}

}  // namespace

int32_t ClassifyEnvelope(const std::vector<uint8_t>& peaks, int32_t rate) {
  size_t first = 0;
  while (first < peaks.size() && peaks[first] == 0) ++first;
  size_t end = peaks.size();
  while (end > first && peaks[end - 1] == 0) --end;
  if (end - first < 2) return 0;
  std::vector<uint8_t> e(peaks.begin() + static_cast<ptrdiff_t>(first), peaks.begin() + static_cast<ptrdiff_t>(end));
  const int64_t length = static_cast<int64_t>(e.size());
  // At 48000 this is 48 * 15000 / 256 = 2812 values. The cap below gives a short envelope at least
  // four windows; with fewer than 4 values there are none, and no votes.
  int64_t window = static_cast<int64_t>(rate / 1000) * 15000 / 256;
  if (window > length / 4) window = length / 4;
  int64_t voiceA = 0, musicA = 0, voiceB = 0, musicB = 0, silent = 0;
  for (int64_t start = 0; window > 0 && start < length; start += window) {
    int64_t d = length - start < window ? length - start : window;
    int64_t histogram[256] = {};
    for (int64_t i = 0; i < d; ++i) ++histogram[e[static_cast<size_t>(start + i)]];
    if (histogram[0] == d) {
      // Counts double because a sounding window casts two votes. Silence so lowers the confidence:
      // three windows wholly for one class and one silent give 6 / 8 = 0.75, just enough.
      silent += 2;
      continue;
    }
    int64_t quiet = 0;
    for (int m = 0; m <= 11; ++m) quiet += histogram[m];
    double q = static_cast<double>(quiet) / static_cast<double>(d);
    (q >= 0.08 ? voiceA : musicA) += 1;
    double h = 0.0;
    for (int m = 0; m < 256; ++m) h += static_cast<double>(histogram[m]) * static_cast<double>(histogram[m]);
    h /= static_cast<double>(d);
    double m2 = 0.0, m3 = 0.0;
    for (int m = 0; m < 256; ++m) {
      double x = m - h;
      m2 += static_cast<double>(histogram[m]) * x * x;
      m3 += static_cast<double>(histogram[m]) * x * x * x;
    }
    m2 /= static_cast<double>(d);
    m3 /= static_cast<double>(d);
    double s = m2 != 0.0 && m3 != 0.0 ? m3 / std::pow(m2, 1.5) : 0.0;
    (std::fabs(s) >= 1.3 ? voiceB : musicB) += 1;
  }
  int64_t voice = voiceA + voiceB;
  int64_t music = musicA + musicB;
  // A tie is settled by the first statistic alone, then by the second: 3 to 1 and 1 to 3 make 4
  // all, which becomes 3 to 1 with confidence 0.75.
  if (voice == music) {
    if (voiceA != musicA) {
      voice = voiceA;
      music = musicA;
    } else if (voiceB != musicB) {
      voice = voiceB;
      music = musicB;
    }
  }
  int64_t k = voice + music + silent;
  int32_t verdict = 0;
  double confidence = 0.0;
  if (k != 0) {
    verdict = voice > music ? 1 : 2;
    confidence = static_cast<double>(voice > music ? voice : music) / static_cast<double>(k);
  }
  if (confidence >= 0.75) return verdict;
  int64_t n = (length - 4) / 2;
  return n > 0 ? RhythmClass(e, n) : verdict;
}

int32_t ClassifyAudioType(int32_t channels, int32_t rate, const char16_t* grfPath) {
  if (channels <= 0 || channels > 255) return 0;
  LFileHandle file = OpenCacheFileShared(grfPath);
  if (file == kInvalidFileHandle) return 0;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
  if (PlatformGetFileSizeOf(file, &size) && size <= kMaxGrfBytes) {
    bytes.resize(static_cast<size_t>(size));
    uint64_t done = 0;
    PlatformReadFileAt(file, bytes.data(), size, 0, &done);
    // Keeps only the bytes that arrived; the division below then drops an incomplete last block.
    // An oversized file leaves the vector empty, which ends as class 0.
    bytes.resize(static_cast<size_t>(done));
  }
  PlatformCloseFile(file);
  const size_t width = static_cast<size_t>(channels) * 2;
  std::vector<uint8_t> envelope(bytes.size() / width);
  for (size_t k = 0; k < envelope.size(); ++k) {
    uint8_t largest = 0;
    for (size_t i = 0; i < width; ++i) largest = bytes[k * width + i] > largest ? bytes[k * width + i] : largest;
    envelope[k] = largest;
  }
  return ClassifyEnvelope(envelope, rate);
}
