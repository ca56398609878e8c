/*
 * Implements stream filters that pull their input into the caller's buffer and then change it in
 * place: constant gain, a gain curve over time, one-pole and biquad filters, a wah sweep and a
 * tremolo. The recursive filters carry a memory per channel from one read to the next, so
 * splitting a stretch into several reads does not change the result. Their Seek functions deal
 * with that memory, because it belongs to the old position. Where a filter's memory cannot be
 * allocated, passThrough makes Read deliver the input unchanged.
 */
#include "audio/effects/GainFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/Decibels.h"

LGainProcessor::LGainProcessor(const LAudioSourceRef& input, float gain) : LAudioFilterSource(input), gain(gain) {
  if (gain > 1.0f) peakBound = 16.0f;
}

void LGainProcessor::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (gain == 1.0f) return;
  int64_t n = frames * channels;
  for (int64_t i = 0; i < n; ++i) buffer[i] *= gain;
}

// The two halves scale differently: 0.5 gives 6 dB, -0.5 gives -24 dB, and exactly -1 jumps to
// -127 instead of -48.
int32_t GainOffsetToDecibels(double offset) {
  double d;
  if (offset > 0.0) d = offset * 12.0;
  else if (offset == -1.0) d = -127.0;
  else d = offset * 48.0;
  d = std::round(d);
  // The negated test also sends NaN to -127, so the result can serve as a table index.
  if (!(d > -127.0)) return -127;
  if (d > 127.0) return 127;
  return static_cast<int32_t>(d);
}

// Takes ownership of points, which the destructor releases with delete[], so they must come from
// new[]. A null array counts as empty.
LGainCurveProcessor::LGainCurveProcessor(const LAudioSourceRef& input, LGainPoint* points, int32_t count)
    : LAudioFilterSource(input), points(points), count(points ? count : 0) {}

LGainCurveProcessor::~LGainCurveProcessor() { delete[] points; }

int64_t LGainCurveProcessor::FrameOf(int32_t i) const { return MillisecondsToSamples(points[i].position, sampleRate); }

float LGainCurveProcessor::GainOf(int32_t i) const {
  // The index runs from -127 to 127, so amplitude must be addressable on both sides of zero.
  return GetDecibelTables()->amplitude[GainOffsetToDecibels(points[i].offset)];
}

void LGainCurveProcessor::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (count <= 0 || frames <= 0) return;
  // The input has already been read, so its position is the end of this block and the start is
  // found by going back. This has to follow ReadEffectInput.
  const int64_t end = source ? source->GetPosition() : frames;
  const int64_t start = end - frames;
  // Frames before the first point and from the last one on keep their level, so a block wholly
  // outside needs no work.
  if (FrameOf(0) >= end || FrameOf(count - 1) <= start) return;
  int64_t c = start;
  while (c < end) {
    int32_t next = 0;
    while (next < count && FrameOf(next) <= c) ++next;
    if (next == count) return;
    int64_t at = FrameOf(next);
    if (next == 0) {
      c = at;
      continue;
    }
    int64_t from = FrameOf(next - 1);
    float a = GainOf(next - 1);
    // The next point lies after c and the previous one does not, so the divisor is at least 1 even
    // when points share a frame.
    float slope = (GainOf(next) - a) / static_cast<float>(at - from);
    // Each segment starts afresh from its point, so the rounding of the repeated additions does
    // not carry over into later segments or reads.
    float g = a + static_cast<float>(c - from) * slope;
    int64_t stop = std::min(at, end);
    for (; c < stop; ++c) {
      float* frame = buffer + (c - start) * channels;
      for (int32_t ch = 0; ch < channels; ++ch) frame[ch] *= g;
      g += slope;
    }
  }
}

LOnePoleHighPass::LOnePoleHighPass(const LAudioSourceRef& input, int32_t frequency, int32_t amountPercent)
    : LAudioFilterSource(input), amountPercent(amountPercent) {
  // The share of the gap to the input that the memory closes per sample: 441 Hz at 44100 gives 1 -
  // exp(-0.0628), about 0.061.
  float pole = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * frequency / sampleRate));
  // The amount scales the coefficient and is not a wet/dry mix: a smaller one makes the memory
  // follow the input more slowly.
  k = static_cast<float>(pole * (amountPercent * 0.01));
  if (peakBound <= 8.0f) peakBound *= 2.0f;
  passThrough = !memory.Allocate(channels);
}

namespace {

// Runs step(sample, memory) over each channel in turn, the channel's memory
// kept in a local for the whole read.
template <typename Step>
void FilterEachChannel(float* buffer, int64_t frames, int32_t channels, LEffectSampleBuffer& memory, Step step) {
  for (int32_t ch = 0; ch < channels; ++ch) {
    float m = memory[ch];
    float* s = buffer + ch;
    for (int64_t f = 0; f < frames; ++f, s += channels) *s = step(*s, m);
    memory[ch] = m;
  }
}

}  // namespace

void LOnePoleHighPass::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (passThrough) return;
  const float coefficient = k;
  FilterEachChannel(buffer, frames, channels, memory, [coefficient](float x, float& m) {
    // The output uses the memory from before this sample's update, whereas the low pass returns it
    // after the update.
    float y = x - m;
    m = m + (x - m) * coefficient;
    return y;
  });
}

void LOnePoleHighPass::Seek(int64_t frame) {
  LAudioFilterSource::Seek(frame);
  int64_t p = source->GetPosition();
  if (p < 1 || passThrough) return;
  int64_t n = std::min<int64_t>(p, 512);
  LEffectSampleBuffer scratch(static_cast<uint64_t>(n * channels));
  if (!scratch) return;  // the input already stands at the spot
  // Steps back and runs the filter over the frames before the target, discarding the output, so
  // the memory fits the new spot. For frame 10000 it rewinds to 9488 and reads 512 frames, which
  // brings the input back to 10000.
  source->Seek(p - n);
  Read(scratch.data(), n);
}

LOnePoleLowPass::LOnePoleLowPass(const LAudioSourceRef& input, int32_t frequency) : LAudioFilterSource(input) {
  c = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * frequency / sampleRate));
  if (peakBound <= 8.0f) peakBound *= 2.0f;
  passThrough = !memory.Allocate(channels);
}

void LOnePoleLowPass::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (passThrough) return;
  const float coefficient = c;
  FilterEachChannel(buffer, frames, channels, memory, [coefficient](float x, float& m) {
    m = m + (x - m) * coefficient;
    return m;
  });
}

void LOnePoleLowPass::Seek(int64_t frame) {
  LAudioFilterSource::Seek(frame);
  // Starts from cleared memory without a run-up, so the output builds up again over the first
  // samples.
  memory.Clear();
}

void BiquadHighPassCoefficients(int32_t frequency, int32_t rate, float out[4]) {
  if (rate <= 0) rate = 44100;
  double f = frequency <= 0 ? 10.0 : frequency;
  // Above 0.45 × the rate the poles leave the unit circle's safe side and the
  // filter grows without bound.
  f = std::min(f, 0.45 * rate);
  double w = 2.0 * std::numbers::pi * f / rate;
  double alpha = std::sin(w) * 0.7072135785007072;
  double g = 1.0 / (1.0 + alpha);
  double cw = std::cos(w);
  // The order is a1, a2, b0, b1, already divided by the leading term. The remaining b2 equals b0,
  // which is why FilterChannel multiplies (x + x2) by b0.
  out[0] = static_cast<float>(-2.0 * cw * g);
  out[1] = static_cast<float>((1.0 - alpha) * g);
  out[2] = static_cast<float>((1.0 + cw) * 0.5 * g);
  // Minus twice out[2], so the three input weights sum to zero and a constant offset is filtered
  // out.
  out[3] = static_cast<float>(-(1.0 + cw) * g);
}

LBiquadHighPass::LBiquadHighPass(const LAudioSourceRef& input, int32_t frequency)
    : LAudioFilterSource(input), frequency(frequency) {
  peakBound = 4194303.0f;
  passThrough = !bank.Allocate(static_cast<uint64_t>(channels) * 8);
  if (passThrough) return;
  float k[4];
  BiquadHighPassCoefficients(frequency, sampleRate, k);
  // Each channel owns eight floats: four of history, x1, x2, y1, y2, followed by its own copy of
  // the four coefficients.
  for (int32_t j = 0; j < channels; ++j) std::memcpy(&bank[j * 8 + 4], k, sizeof(k));
}

void LBiquadHighPass::FilterChannel(float* s, int64_t frames, int32_t j) {
  float* r = &bank[static_cast<uint64_t>(j) * 8];
  float x1 = r[0], x2 = r[1], y1 = r[2], y2 = r[3];
  const float a1 = r[4], a2 = r[5], b0 = r[6], b1 = r[7];
  for (int64_t f = 0; f < frames; ++f, s += channels) {
    float x = *s;
    float y = (x + x2) * b0 + x1 * b1 - y1 * a1 - y2 * a2;
    // The older value must move first, or x1 would be overwritten before x2 receives it.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    *s = y;
  }
  r[0] = x1;
  r[1] = x2;
  r[2] = y1;
  r[3] = y2;
}

void LBiquadHighPass::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (passThrough) return;
  for (int32_t j = 0; j < channels; ++j) FilterChannel(buffer + j, frames, j);
}

void LBiquadHighPass::Seek(int64_t frame) {
  LAudioFilterSource::Seek(frame);
  if (passThrough) return;
  // Clears only the four history values; the coefficients in the upper half are set once, in the
  // constructor, and must survive.
  for (int32_t j = 0; j < channels; ++j) std::memset(&bank[static_cast<uint64_t>(j) * 8], 0, 4 * sizeof(float));
}

LWahWahProcessor::LWahWahProcessor(const LAudioSourceRef& input, int32_t resonance, int32_t depth, int32_t center,
                                   double wahFrequency)
    : LAudioFilterSource(input) {
  // This is the damping, so it falls as resonance rises: 1 gives 2.0 and 51 gives 1.0.
  q = 2.0 * (1.0 - (resonance - 1) * 0.01);
  // Depth is a percentage of the centre: depth 50 around 1000 Hz sweeps between 500 and 1500.
  highest = (1.0 + depth * 0.01) * center;
  lowest = (1.0 - depth * 0.01) * center;
  // A wah frequency of 0 (or none at all) would make the half period
  // infinite and the sweep NaN: the filter then holds the centre.
  if (std::isfinite(wahFrequency) && wahFrequency > 0.0) {
    halfPeriod = sampleRate / (2.0 * wahFrequency);
    // Change in Hz per frame, so one half period covers the whole range: 500 to 1500 at 2 Hz and
    // 44100 is about 0.0907 over 11025 frames.
    slope = (highest - lowest) * 2.0 * wahFrequency / sampleRate;
  } else {
    halfPeriod = 0.0;
    slope = 0.0;
    highest = lowest = center;
  }
  auto* block = static_cast<double*>(CheckedMalloc(sizeof(double) * 6 * channels));
  passThrough = !block;
  if (block) {
    std::memset(block, 0, sizeof(double) * 6 * channels);
    // high, band and low share one block, each with two slots of one value per channel. high
    // points at its start, so the destructor frees all three through it.
    high = block;
    band = block + 2 * channels;
    low = block + 4 * channels;
  }
}

LWahWahProcessor::~LWahWahProcessor() { CheckedFree(high); }

void LWahWahProcessor::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (passThrough) return;
  const int32_t c = channels;
  for (int64_t f = 0; f < frames; ++f) {
    double frequency = lowest;
    if (halfPeriod > 0.0) {
      double u = static_cast<double>(frameCount) / halfPeriod;
      double whole = std::floor(u);
      double b = halfPeriod * (u - whole);
      // Even half periods climb from the lowest frequency and odd ones descend from the highest,
      // which makes a triangle without jumps.
      frequency = (static_cast<int64_t>(whole) & 1) ? highest - b * slope : lowest + b * slope;
    }
    double e2 = 2.0 * std::sin(frequency * std::numbers::pi / sampleRate);
    float* frame = buffer + f * c;
    // s is the slot this frame writes and p the one the previous frame wrote; they trade places
    // after each frame.
    int32_t s = slot * c, p = (1 - slot) * c;
    for (int32_t j = 0; j < c; ++j) {
      // The order matters: band needs this frame's high, and low needs this frame's band. The band
      // value is what goes out.
      high[s + j] = frame[j] - low[p + j] - band[p + j] * q;
      band[s + j] = e2 * high[s + j] + band[p + j];
      low[s + j] = e2 * band[s + j] + low[p + j];
      frame[j] = static_cast<float>(band[s + j]);
    }
    slot = 1 - slot;
    ++frameCount;
  }
}

LTremoloProcessor::LTremoloProcessor(const LAudioSourceRef& input, double frequency, int32_t depthPercent)
    : LAudioFilterSource(input) {
  // A frequency that is not finite counts as 0, so no NaN gets into the sweep.
  cyclesPerFrame = (std::isfinite(frequency) ? frequency : 0.0) / sampleRate;
  depth = depthPercent * 0.01;
  sweep = LSineSweep(0.0, 2.0 * std::numbers::pi * cyclesPerFrame);
}

void LTremoloProcessor::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (depth != 0.0) {
    for (int64_t f = 0; f < frames; ++f) {
      // One sine step per frame, shared by the channels so they swing together. At a depth of 100
      // percent the factor moves between 0 and 2, so peaks can double.
      double m = 1.0 + depth * sweep.Next();
      float g = static_cast<float>(m);
      float* frame = buffer + f * channels;
      for (int32_t j = 0; j < channels; ++j) frame[j] *= g;
    }
  }
  frameCount += frames;
}
