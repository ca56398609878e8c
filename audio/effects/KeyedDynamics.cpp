/*
 * Applies a moving gain to the input, taken from a level-to-gain table and a key signal that is
 * the input itself or an equalised copy. The constructor builds the table and, when a band gain is
 * set, the key's filter. Read then takes the block or the per-sample path; both refill through
 * ReadPair when consumed reaches block, and both get their gain from TableGain. Main and key
 * signal share one source, so every part that reads it must first seek it to its own position.
 */
#include "audio/effects/KeyedDynamics.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/BuiltInEffects.h"
#include "audio/effects/GainRamp.h"
#include "audio/spectral/FirEqualizerStream.h"
#include "base/containers/CheckedAlloc.h"

// Levels from -40 dB up pass unchanged, while -44 dB goes down to -60, a gain of -16 dB.
LKeyedDynamicsSettings EnhancementExpanderSettings() {
  LKeyedDynamicsSettings s;
  const float points[5][2] = {{-60, -60}, {-44, -60}, {-40, -40}, {-20, -20}, {0, 0}};
  s.curve.count = 5;
  for (int i = 0; i < 5; ++i) s.curve.values[i] = {points[i][0], points[i][1]};
  return s;
}

LKeyedDynamicsSource::LKeyedDynamicsSource(const LAudioSourceRef& input, const LKeyedDynamicsSettings& given)
    : LAudioFilterSource(input), settings(given) {
  peakBound = 4194303.0f;
  for (float& t : table) t = 1.0f;
  settings.curve.BuildGainTable(table);
  // 20 ms at 48000 Hz make 960 frames. The lower limit matters: with a block of 0 the read loops
  // would never advance.
  block = std::clamp<int64_t>(int64_t(sampleRate) * settings.blockMs / 1000, 1, 4096);
  lookAhead = int64_t(settings.lookAheadMs) * sampleRate / 1000;
  const uint64_t n = uint64_t(block) * channels;
  if (!main.Allocate(n) || !mainAhead.Allocate(n) || !keyNow.Allocate(n) || !keyAhead.Allocate(n)) state = 9;
  if (settings.bass || settings.mid || settings.treble) {
    LEqPointList points;
    const float f[6] = {10, 200, 200, 2000, 2000, 20000};
    const int8_t g[6] = {settings.bass, settings.bass, settings.mid, settings.mid, settings.treble, settings.treble};
    points.count = 6;
    for (int i = 0; i < 6; ++i) points.values[i] = {f[i], float(g[i])};
    std::vector<double> curve(kSpectralCurveValues);
    points.BuildCurve(curve.data(), sampleRate);
    // keyRef owns the filter; key is a plain pointer for calling its own methods, so the
    // destructor has nothing to delete.
    key = CheckedNew<LFirEqualizerStream>(source, curve.data());
    keyRef = LAudioSourceRef(key);  // the silent key when it cannot be made
  }
  channelGain.assign(channels, 0.0f);
  if (settings.outputGainOn) outputFactor = 1.0f / std::pow(10.0f, settings.outputGainDb / 20.0f);
  // Must come last, as it uses block, lookAhead, key and channelGain.
  Seek(source->GetPosition());
}

LKeyedDynamicsSource::~LKeyedDynamicsSource() = default;

// Maps -60..0 dB onto 0..256, holds that to 1..255 and interpolates between neighbouring entries.
// For -20 dB q is about 170.67, which lies two thirds of the way from table[169] to table[170].
// Anything quieter than the range gets table[0].
float LKeyedDynamicsSource::TableGain(double level) const {
  double q = (level + 60.0) * 0.016666668 * 256.0;
  q = std::clamp(q, 1.0, 255.0);
  int64_t i = static_cast<int64_t>(std::floor(q));
  double frac = q - double(i);
  return static_cast<float>(table[i - 1] + frac * (table[std::min<int64_t>(i, 255)] - table[i - 1]));
}

void LKeyedDynamicsSource::Seek(int64_t frame) {
  mainPosition = keyPosition = frame;
  source->Seek(frame);
  if (key) key->Seek(frame + lookAhead);
  firstBlock = true;
  // Marks the current block as used up, so the next read loads a new one.
  consumed = block;
  std::fill(channelGain.begin(), channelGain.end(), 0.0f);
}

void LKeyedDynamicsSource::ReadPair(float* mainBuffer, float* keyBuffer) {
  source->Seek(mainPosition);
  source->Read(mainBuffer, block);
  mainPosition += block;
  if (key) {
    // The key's filter carries its state from block to block: put its input
    // back where the filter left off.
    source->Seek(key->GetPosition() + LFirEqualizerStream::kDelay);
    key->Read(keyBuffer, block);
  } else if (keyRef.get()) {
    std::fill(keyBuffer, keyBuffer + block * channels, 0.0f);
  } else {
    source->Seek(keyPosition + lookAhead);
    source->Read(keyBuffer, block);
  }
  keyPosition += block;
}

namespace {

// The factor 2 makes a full-scale sine, whose mean square is 0.5, read as 0 dB. All channels share
// one mean, and silence gives -127.
double BlockLevel(const float* samples, int64_t count) {
  double sum = 0.0;
  for (int64_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  double ms = count ? sum / double(count) : 0.0;
  return ms > 0.0 ? 10.0 * std::log10(2.0 * ms) : -127.0;
}

double ToDb(float gain) { return gain > 0.0f ? 20.0 * std::log10(double(gain)) : -127.0; }

}  // namespace

// Stays one block ahead: the block read last time becomes the current one, a new one is read and
// measured, and its gain sets the ramp over the current block. The gain thus starts moving before
// the change in level is heard.
void LKeyedDynamicsSource::NextBlock() {
  const int64_t n = block * channels;
  if (firstBlock) {
    firstBlock = false;
    ReadPair(main.data(), keyNow.data());
    double v = BlockLevel(keyNow.data(), n);
    double g = ToDb(TableGain(v));
    // The first block starts at its table gain, as the compressor's does:
    // adding the block's own level to it would start far too quiet or loud.
    runningGain = currentGain = static_cast<float>(std::pow(10.0, g / 20.0));
    lastLevel = v;
    lastGain = g;
  } else {
    main.Swap(mainAhead);
    keyNow.Swap(keyAhead);
    currentGain = nextGain;
  }
  ReadPair(mainAhead.data(), keyAhead.data());
  double v = BlockLevel(keyAhead.data(), n);
  // With 20 ms blocks, an attack of 20 ms lets the gain fall 10 dB per block, and a release of 500
  // ms lets it rise 0.4 dB.
  double h = ToDb(TableGain(v));
  // The gain falls no faster than the attack and rises no faster than the
  // release allows (chosen by the gain's direction, as in the compressor).
  if (h < lastGain) h = std::max(h, lastGain - 10.0 * settings.blockMs / std::max(1, settings.attackMs));
  else h = std::min(h, lastGain + 10.0 * settings.blockMs / std::max(1, settings.releaseMs));
  lastLevel = v;
  lastGain = h;
  float k = static_cast<float>(std::pow(10.0, h / 20.0));
  nextGain = k;
  // A rise aims at the mean of the old and new gain over two blocks, a fall at the new gain over
  // one and a quarter. From 1.0 down to 0.5 with 960 frames, the step is -0.5/1200 and the block
  // ends at 0.6.
  if (k >= runningGain) step = ((k + currentGain) / 2.0f - runningGain) / float(2 * block);
  else step = (k - runningGain) / float(block + block / 4);
  consumed = 0;
}

void LKeyedDynamicsSource::BlockRead(float* buffer, int64_t frames) {
  while (frames > 0) {
    if (consumed >= block) NextBlock();
    int64_t n = std::min(frames, block - consumed);
    const float* from = main.data() + consumed * channels;
    ApplyGainRamp(from, buffer, n, channels, runningGain, step);
    buffer += n * channels;
    consumed += n;
    frames -= n;
  }
}

// Here each channel follows its own key samples, and the slew limit applies per frame: a 20 ms
// attack at 48000 Hz allows a fall of about 0.0104 dB.
void LKeyedDynamicsSource::SampleRead(float* buffer, int64_t frames) {
  const double fall = 10.0 * 1000.0 / (double(std::max(1, settings.attackMs)) * sampleRate);
  const double rise = 10.0 * 1000.0 / (double(std::max(1, settings.releaseMs)) * sampleRate);
  while (frames > 0) {
    if (consumed >= block) {
      if (firstBlock) {
        firstBlock = false;
        ReadPair(main.data(), keyNow.data());
      } else {
        ReadPair(main.data(), keyNow.data());
      }
      consumed = 0;
    }
    int64_t n = std::min(frames, block - consumed);
    for (int64_t f = 0; f < n; ++f) {
      for (int32_t c = 0; c < channels; ++c) {
        int64_t at = (consumed + f) * channels + c;
        float k = keyNow[at];
        // Zero has no logarithm; the very low level ends up at the table's first entry.
        double level = k != 0.0f ? 20.0 * std::log10(std::fabs(double(k))) : -1e9;
        double g = ToDb(TableGain(level));
        g = std::clamp(g, channelGain[c] - fall, channelGain[c] + rise);
        channelGain[c] = static_cast<float>(g);
        buffer[f * channels + c] = main[at] * static_cast<float>(std::pow(10.0, g / 20.0));
      }
    }
    buffer += n * channels;
    consumed += n;
    frames -= n;
  }
}

void LKeyedDynamicsSource::Read(float* buffer, int64_t frames) {
  if (state != 0 || !main) {
    std::fill(buffer, buffer + frames * channels, 0.0f);
    return;
  }
  if (settings.blockMode) BlockRead(buffer, frames);
  else SampleRead(buffer, frames);
  if (settings.outputGainOn)
    for (int64_t i = 0; i < frames * channels; ++i) buffer[i] *= outputFactor;
}

// Block mode has read two blocks when it starts to play the first, sample mode one. After a seek
// to 0 with blocks of 960, mainPosition is 1920 and the result 0 until frames are consumed.
int64_t LKeyedDynamicsSource::GetPosition() {
  if (firstBlock) return mainPosition;
  return mainPosition - (settings.blockMode ? 2 * block : block) + consumed;
}

int64_t LKeyedDynamicsSource::GetLength() {
  int64_t length = source->GetLength();
  return source->IsLive() ? length - 2 * block : length;
}

void LKeyedDynamicsEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  *out = LAudioSourceRef(CheckedNew<LKeyedDynamicsSource>(source, settings));
}
