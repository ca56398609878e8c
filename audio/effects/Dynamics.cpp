/*
 * Lowers unwanted sound by gains that follow its measured level: a gate, a four-band noise reducer
 * and a de-esser. The gate judges each Read as a whole and moves its gain in steps of 64 frames.
 * The noise reducer holds two blocks split into bands, plays one and sets its gains by the other.
 * The de-esser fills a long buffer, applies the gain there in Process and lets Read copy from it.
 * The last two read their source ahead, so their GetPosition subtracts what has not been
 * delivered, and all three carry their gain from one call to the next.
 */
#include "audio/effects/Dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/SampleStatistics.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/Decibels.h"

int32_t PeakDecibels(float peak) {
  // Written as a negated test so that NaN also counts as silence. A peak of 0.5 gives -6.
  if (!(peak > 0.0f)) return -127;
  double d = std::round(20.0 * std::log10(static_cast<double>(peak)));
  if (d <= -127.0) return -127;
  return static_cast<int32_t>(std::min(d, 127.0));
}

LNoiseGateSource::LNoiseGateSource(const LAudioSourceRef& input, int8_t threshold, int8_t attenuation,
                                   int32_t holdMs, int32_t releaseMs, int32_t attackMs)
    : LAudioFilterSource(input), threshold(threshold), attenuation(attenuation) {
  int32_t rate = sampleRate;
  holdFrames = MillisecondsToSamples(std::max(holdMs, 0), rate);
  releaseFrames = MillisecondsToSamples(std::max(releaseMs, 0), rate);
  attackFrames = MillisecondsToSamples(std::max(attackMs, 0), rate);
  floor = GetDecibelTables()->amplitude[attenuation];
  int64_t releaseSteps = releaseFrames / 64, attackSteps = attackFrames / 64;
  // Read changes the gain once for every 64 frames, so the way from 1 to the floor is divided by
  // that number of steps. A release of 4410 frames has 68 steps, which with a floor of 0.1 lowers
  // the gain by about 0.013 each. Times under 64 frames make the change in one step.
  closing = releaseSteps > 0 ? (1.0f - floor) / static_cast<float>(releaseSteps) : 1.0f - floor;
  opening = attackSteps > 0 ? (1.0f - floor) / static_cast<float>(attackSteps) : 1.0f - floor;
}

void LNoiseGateSource::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  int32_t level = PeakDecibels(GetBlockPeak(buffer, frames, channels));
  // One peak decides for the whole read, so the size of the reads affects how finely the gate
  // reacts. A level equal to the threshold counts as quiet.
  if (level > threshold) {
    closedFrames = 0;
    if (gain >= 1.0f) return;
    for (int64_t f = 0; f < frames; f += 64) {
      gain = std::min(1.0f, gain + opening);
      ApplyGain(gain, buffer + f * channels, std::min<int64_t>(64, frames - f) * channels);
    }
    return;
  }
  closedFrames += frames;
  // Quiet frames add up across reads, this one included. With a hold of 4410 frames and reads of
  // 1024, the fifth read brings the count to 5120 and is the first to be lowered.
  if (closedFrames < holdFrames) return;
  if (floor >= gain) {
    ApplyGain(floor, buffer, frames * channels);
    return;
  }
  for (int64_t f = 0; f < frames; f += 64) {
    gain = std::max(floor, gain - closing);
    ApplyGain(gain, buffer + f * channels, std::min<int64_t>(64, frames - f) * channels);
  }
}

// The source takes hold, release and attack in this order. They share one type there, so the
// compiler would not notice a swap.
void LNoiseGateEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  *out = LAudioSourceRef(CheckedNew<LNoiseGateSource>(source, threshold, attenuation, hold, release, attack));
}

LNoiseRemovalSource::LNoiseRemovalSource(const LAudioSourceRef& input, const int8_t thresholds[4])
    : LAudioFilterSource(input) {
  blockFrames = std::clamp<int64_t>(sampleRate / 30, 20, kEffectBlockFrames);
  static constexpr double kCorners[4] = {50.0, 400.0, 1100.0, 2600.0};
  for (int j = 0; j < 4; ++j) {
    k[j] = sampleRate > 0 ? static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * kCorners[j] / sampleRate))
                          : 0.0f;
    float a = GetDecibelTables()->amplitude[thresholds[j]];
    // A threshold amplitude of 0 gets the factor 0 instead of a division by zero.
    inverse[j] = a > 0.0f ? 1.0f / a : 0.0f;
  }
  uint64_t bands = 4 * static_cast<uint64_t>(channels) * static_cast<uint64_t>(blockFrames);
  if (!states.Allocate(4 * static_cast<uint64_t>(channels)) || !sets[0].Allocate(bands) || !sets[1].Allocate(bands)) {
    // CreateProcessor looks for this value to tell that the blocks could not be had, and Read
    // writes nothing while it is set.
    state = 9;
    return;
  }
  Prime();
}

float* LNoiseRemovalSource::Band(int32_t set, int32_t band) const {
  // A set holds its four bands one after the other, each a full interleaved block.
  return sets[set].data() + static_cast<int64_t>(band) * channels * blockFrames;
}

void LNoiseRemovalSource::ReadAndSplit(int32_t set) {
  float* b4 = Band(set, 3);
  float* b1 = Band(set, 0);
  float* b2 = Band(set, 1);
  float* b3 = Band(set, 2);
  // The input lands in the space of the fourth band and is split there in place, which saves a
  // separate input block.
  ReadEffectInput(source, b4, blockFrames, channels);
  int64_t n = blockFrames * channels;
  for (int64_t i = 0; i < n; ++i) {
    float* s = &states[static_cast<uint64_t>(i % channels) * 4];
    float x = b4[i];
    // The states hold 256 times the values they stand for. s[0] follows the slow drift of the
    // input and v is what remains without it.
    float v = x - s[0] / 256.0f;
    s[1] = s[1] + (v - s[1] / 256.0f) * k[1];
    b1[i] = s[1] / 256.0f;
    float rest = v - b1[i];
    s[2] = s[2] + (rest - s[2] / 256.0f) * k[2];
    b2[i] = s[2] / 256.0f;
    rest -= b2[i];
    s[3] = s[3] + (rest - s[3] / 256.0f) * k[3];
    b3[i] = s[3] / 256.0f;
    rest -= b3[i];
    // The last band is whatever the other three left over, so the four add up to v again and gains
    // of 1 return it unchanged.
    b4[i] = rest;
    s[0] = s[0] + v * k[0];
  }
}

void LNoiseRemovalSource::Targets(int32_t set, float t[4]) const {
  int64_t n = blockFrames * channels;
  float p[4];
  for (int j = 0; j < 4; ++j) p[j] = GetBlockPeak(Band(set, j), blockFrames, channels);
  (void)n;
  // Part of the neighbouring bands' peaks is taken off first, so that a loud neighbour spilling
  // over does not open this band. With peaks of 0.008 and 0.004 and a threshold amplitude of 0.01,
  // the first band gets (0.008 - 0.001) × 100 = 0.7.
  t[0] = std::min(1.0f, (p[0] - 0.25f * p[1]) * inverse[0]);
  t[1] = std::min(1.0f, (p[1] - (0.25f * p[2] + 0.0625f * p[0])) * inverse[1]);
  t[2] = std::min(1.0f, (p[2] - (0.0625f * p[3] + 0.125f * p[1])) * inverse[2]);
  t[3] = std::min(1.0f, (p[3] - 0.125f * p[2]) * inverse[3]);
}

void LNoiseRemovalSource::Prime() {
  states.Clear();
  outputSet = 0;
  // The sets must be read in stream order, because the filter states run on from one to the other.
  // The gains come from the second, so the first block already plays at the level wanted for what
  // follows.
  ReadAndSplit(0);
  ReadAndSplit(1);
  Targets(1, gains);
  std::fill(steps, steps + 4, 0.0f);
  position = 0;
}

void LNoiseRemovalSource::Read(float* buffer, int64_t frames) {
  if (state != 0) return;
  for (int64_t f = 0; f < frames; ++f) {
    if (position == blockFrames) {
      // The block read ahead becomes the one played, and the used one is refilled with the next.
      outputSet = 1 - outputSet;
      ReadAndSplit(1 - outputSet);
      float t[4];
      Targets(1 - outputSet, t);
      for (int j = 0; j < 4; ++j) {
        // A rising gain arrives within one block, just as the louder block begins to play. A
        // falling one aims further out and is set anew at each block, so it covers half of the
        // remaining way per block, or a quarter in the first band: from 1 towards 0 it goes 0.5,
        // 0.25 and so on.
        int64_t d = t[j] > gains[j] ? blockFrames : (j == 0 ? 4 * blockFrames : 2 * blockFrames);
        steps[j] = (t[j] - gains[j]) / static_cast<float>(d);
      }
      position = 0;
    }
    int64_t at = position * channels;
    for (int32_t c = 0; c < channels; ++c) {
      float y = 0.0f;
      for (int j = 0; j < 4; ++j) y += Band(outputSet, j)[at + c] * gains[j];
      buffer[f * channels + c] = y;
    }
    ++position;
    for (int j = 0; j < 4; ++j) gains[j] += steps[j];
  }
}

// Right after Prime the source is two blocks past the first frame to be played, which the
// subtraction undoes.
int64_t LNoiseRemovalSource::GetPosition() { return source->GetPosition() + position - 2 * blockFrames; }

void LNoiseRemovalSource::Seek(int64_t frame) {
  source->Seek(frame);
  if (state == 0) Prime();
}

void LNoiseRemovalEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  if (!source) {
    *out = LAudioSourceRef(nullptr);
    return;
  }
  if (source->state != 0) {
    *out = source;
    return;
  }
  auto* p = CheckedNew<LNoiseRemovalSource>(source, thresholds);
  if (p && p->state == 9) {
    // Holding the unusable processor in a reference releases it at the end of this branch.
    LAudioSourceRef drop(p);
    *out = source;  // no room for its blocks: the sound passes as it is
    return;
  }
  *out = LAudioSourceRef(p);
}

LDeEsserSource::LDeEsserSource(const LAudioSourceRef& input, int32_t frequency, float threshold, float ratio)
    : LAudioFilterSource(input), threshold(threshold), ratio(ratio) {
  capacity = 4 * static_cast<int64_t>(sampleRate);
  // The level is measured over 5 ms, 220 frames at 44100 Hz, and the gain is set anew every half
  // window.
  window = std::max<int64_t>(static_cast<int64_t>(sampleRate) * 5 / 1000, 1);
  halfWindow = std::max<int64_t>(window / 2, 1);
  uint64_t n = static_cast<uint64_t>(capacity * channels);
  // The filters only filter the blocks handed to them; their own input is
  // the silent stream, never read.
  lowFilter = CheckedNew<LBiquadHighPass>(input, 300);
  lowFilterInput = LAudioSourceRef(lowFilter);
  highFilter = CheckedNew<LBiquadHighPass>(input, frequency);
  highFilterInput = LAudioSourceRef(highFilter);
  passThrough = !lowFilter || !highFilter || lowFilter->passThrough || highFilter->passThrough ||
                !raw.Allocate(n) || !lowBand.Allocate(n) || !highBand.Allocate(n);
}

// The frames still unread in the buffer have left the source but not this stream.
int64_t LDeEsserSource::GetPosition() { return source->GetPosition() + readPosition - fill; }

void LDeEsserSource::Refill() {
  int64_t unread = fill - readPosition;
  int64_t c = channels;
  std::memmove(raw.data(), raw.data() + readPosition * c, static_cast<size_t>(unread * c) * sizeof(float));
  std::memmove(lowBand.data(), lowBand.data() + readPosition * c, static_cast<size_t>(unread * c) * sizeof(float));
  std::memmove(highBand.data(), highBand.data() + readPosition * c, static_cast<size_t>(unread * c) * sizeof(float));
  readPosition = 0;
  fill = unread;
  while (fill < capacity) {
    int64_t n = std::min(capacity - fill, kEffectBlockFrames);
    float* at = raw.data() + fill * c;
    ReadEffectInput(source, at, n, channels);
    std::memcpy(lowBand.data() + fill * c, at, static_cast<size_t>(n * c) * sizeof(float));
    std::memcpy(highBand.data() + fill * c, at, static_cast<size_t>(n * c) * sizeof(float));
    for (int32_t j = 0; j < channels; ++j) {
      lowFilter->FilterChannel(lowBand.data() + fill * c + j, n, j);
      highFilter->FilterChannel(highBand.data() + fill * c + j, n, j);
    }
    fill += n;
  }
  // The carried-over frames were gained by the last pass: only the new
  // frames are gained now.
  Process(unread);
}

void LDeEsserSource::Process(int64_t from) {
  const int64_t c = channels;
  for (int64_t a = from; a < capacity;) {
    int64_t length = std::min(window, capacity - a);
    double mb = GetBlockMeanSquare(highBand.data() + a * c, length, channels);
    double ma = GetBlockMeanSquare(lowBand.data() + a * c, length, channels);
    // Twice the mean square puts a full-scale sine at 0 dB.
    double lb = mb > 0.0 ? 10.0 * std::log10(2.0 * mb) : -127.0;
    double la = ma > 0.0 ? 10.0 * std::log10(2.0 * ma) : -127.0;
    float e = 1.0f;
    if (std::pow(10.0, lb / 20.0) / std::pow(10.0, la / 20.0) > threshold) {
      double ta = threshold * std::pow(10.0, la / 20.0);
      double w = ta > 0.0 ? 20.0 * std::log10(ta) : -127.0;
      float ga = static_cast<float>(std::pow(10.0, la / 20.0));
      // With threshold 0.5, ratio 0.5 and the low filter's level la at -20 dB, w is about -26 dB
      // and the wanted level about -23 dB, so e is about 0.71. A ratio of 1 gives e = 1.
      e = ga == 0.0f ? 1.0f : static_cast<float>(std::pow(10.0, (w - (w - la) * ratio) / 20.0) / ga);
    }
    int64_t m = std::min(length, halfWindow);
    if (!(e == 1.0f && gain == 1.0f)) {
      for (int64_t i = 0; i < m; ++i) {
        // The ramp starts at the previous gain and stops one step short of e, where the next half
        // window takes over, so there is no jump. Only raw is gained; the two bands serve for
        // measuring alone.
        float g = gain + (e - gain) * static_cast<float>(i) / static_cast<float>(m);
        float* frame = raw.data() + (a + i) * c;
        for (int64_t j = 0; j < c; ++j) frame[j] *= g;
      }
    }
    gain = e;
    a += m;
  }
}

void LDeEsserSource::Read(float* out, int64_t frames) {
  if (!out) return;
  if (passThrough) {
    ReadEffectInput(source, out, frames, channels);
    return;
  }
  // Reads longer than the buffer allows go in pieces.
  int64_t piece = std::max<int64_t>(capacity - window - 1, 1);
  while (frames > 0) {
    int64_t n = std::min(frames, piece);
    // A window of frames is kept in reserve behind each piece. After a refill the buffer is full,
    // and the piece limit, 176179 frames at 44100 Hz, makes sure that is enough.
    if (fill - readPosition < n + window) Refill();
    std::memcpy(out, raw.data() + readPosition * channels, static_cast<size_t>(n * channels) * sizeof(float));
    readPosition += n;
    out += n * channels;
    frames -= n;
  }
}

void LDeEsserEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  auto* p = CheckedNew<LDeEsserSource>(source, frequency, threshold, ratio);
  HandOutProcessor(out, p, source);
}
