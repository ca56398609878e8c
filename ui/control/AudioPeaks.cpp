/*
 * Reduces a span of audio to two bytes per column. The span is first shared out as whole frame
 * counts; the source is then sought once and read straight on, so the columns have to be taken in
 * order, each starting where the one before stopped. A single sample buffer serves all of them.
 */
#include "ui/control/AudioPeaks.h"

#include <algorithm>
#include <vector>

#include "base/media/AudioSource.h"

namespace {

struct LBlockPeak {
  float largest = 0, smallest = 0;
};

// Both extremes start at 0, so a null source or a count of 0 comes out as silence.
LBlockPeak ReadPeak(LAudioSource* source, int64_t frames, std::vector<float>& buffer) {
  LBlockPeak peak;
  if (!source) return peak;
  const int channels = std::max<int>(source->channels, 1);
  while (frames > 0) {
    const int64_t n = std::min(frames, kPeakBlockFrames);
    buffer.resize(size_t(n) * channels);
    source->Read(buffer.data(), n);
    for (float v : buffer) {
      peak.largest = std::max(peak.largest, v);
      peak.smallest = std::min(peak.smallest, v);
    }
    frames -= n;
  }
  return peak;
}

uint8_t PeakByte(float v) { return uint8_t(std::min(255.0f, std::max(0.0f, v * 255.0f))); }

}  // namespace

void SpreadFrames(int64_t first, int64_t last, int32_t count, std::vector<int64_t>* frames) {
  frames->assign(size_t(std::max(count, 0)), 0);
  if (count <= 0 || last <= first) return;
  const double share = double(last - first) / count;
  double carry = 0;
  for (int32_t i = 0; i < count; ++i) {
    // 10 frames over 4 items: the share is 2.5 and the items get 2, 3, 2, 3. The 1e-9 saves a
    // frame when rounding leaves the carry just under a whole number.
    carry += share;
    const int64_t whole = int64_t(carry + 1e-9);
    (*frames)[size_t(i)] = whole;
    carry -= double(whole);
  }
}

void ComputePeakBytes(LAudioSource* source, uint8_t* items, int32_t count, int64_t first, int64_t last) {
  if (count <= 0) return;
  if (source) source->Seek(first);
  std::vector<int64_t> frames;
  SpreadFrames(first, last, count, &frames);
  std::vector<float> buffer;
  for (int32_t i = 0; i < count; ++i) {
    const LBlockPeak p = ReadPeak(source, frames[size_t(i)], buffer);
    items[2 * i] = PeakByte(p.largest);
    items[2 * i + 1] = PeakByte(-p.smallest);
  }
}

void FillAudioPeaks(LAudioSource* source, uint8_t* peaks, int32_t columns, int64_t start, int64_t end) {
  ComputePeakBytes(source, peaks, columns, start, end);
}
