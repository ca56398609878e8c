/*
 * Bends a waveform through a fixed curve and adds reverberation, both in place in the caller's
 * buffer. The distortion keeps no history: its constructor works out the segments, and Read blends
 * Shape's result with the dry sample. The reverb carries its delay lines from block to block, so
 * Read hands the sound to Process in stream order and in pieces that fit the side buffers. Its
 * Seek empties the lines and then refills them from the sound ahead of the new spot.
 */
#include "audio/effects/DistortionReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

LDistortionSource::LDistortionSource(const LAudioSourceRef& input, double degree, float level, int32_t mixPercent)
    : LAudioFilterSource(input), mix(mixPercent) {
  knee1 = level / 4.0f;
  knee2 = level;
  slope2 = static_cast<float>(1.0 - 0.22 * degree);
  // This slope makes the curve pass through (level, level) whatever the degree. With degree 1 and
  // level 0.8 the slopes are 1.66, 0.78 and 0: an input of 0.2 gives 0.332, 0.8 gives 0.8, and
  // louder input stays at 0.8. Degree 0 makes all slopes 1 and leaves the sound unchanged.
  slope1 = static_cast<float>(4.0 - 3.0 * (1.0 - 0.22 * degree));
  slope3 = static_cast<float>(1.0 - degree);
  // The offsets join the segments at the knees; without them the curve would jump there.
  offset2 = knee1 * slope1 - knee1 * slope2;
  offset3 = slope2 * level + offset2 - slope3 * level;
}

float LDistortionSource::Shape(float x) const {
  if (x >= 0.0f) {
    if (x < knee1) return x * slope1;
    if (x < knee2) return x * slope2 + offset2;
    return x * slope3 + offset3;
  }
  if (x > -knee1) return x * slope1;
  if (x > -knee2) return x * slope2 - offset2;
  return x * slope3 - offset3;
}

void LDistortionSource::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  const float dryShare = static_cast<float>(100 - mix) * 0.01f;
  const float wetShare = static_cast<float>(mix) * 0.01f;
  int64_t n = frames * channels;
  for (int64_t i = 0; i < n; ++i) buffer[i] = dryShare * buffer[i] + wetShare * Shape(buffer[i]);
}

int32_t ScaleReverbLength(int32_t length, int32_t rate) {
  float factor = static_cast<float>(rate) * 2.2675737e-5f;
  // The factor is about 1 / 44100 and the result is truncated: 1116 at 48000 Hz becomes 1214.
  return static_cast<int32_t>(static_cast<float>(length) * factor);
}

LReverbProcessor::LReverbProcessor(const LAudioSourceRef& input, int32_t decay, uint8_t diffusion, int8_t wet,
                                   int8_t dry)
    : LAudioFilterSource(input),
      decay(std::clamp(decay, 0, kReverbMaxDecay)),
      diffusion(diffusion),
      wet(wet),
      dry(dry) {
  bool ok = block.Allocate(static_cast<uint64_t>(channels) * kEffectBlockFrames) &&
            sides.Allocate(4 * static_cast<uint64_t>(kEffectBlockFrames));
  for (int side = 0; side < 2 && ok; ++side) {
    for (int i = 0; i < 8 && ok; ++i) {
      Line& l = combs[side][i];
      // A line holds at least one sample, since Process reads its slot before it checks for the
      // wrap.
      l.length = std::max(1, ScaleReverbLength(kReverbCombLengths[side][i], sampleRate));
      ok = l.buffer.Allocate(static_cast<uint64_t>(l.length));
    }
    for (int i = 0; i < 4 && ok; ++i) {
      Line& l = allPasses[side][i];
      l.length = std::max(1, ScaleReverbLength(kReverbAllPassLengths[side][i], sampleRate));
      ok = l.buffer.Allocate(static_cast<uint64_t>(l.length));
    }
  }
  passThrough = !ok;
  Reset();
}

void LReverbProcessor::Reset() {
  for (auto& side : combs)
    for (Line& l : side) {
      l.buffer.Clear();
      l.index = 0;
      l.state = 0.0f;
    }
  for (auto& side : allPasses)
    for (Line& l : side) {
      l.buffer.Clear();
      l.index = 0;
    }
  // The comb feedback runs from 0.7 at decay 0 to 0.98 at decay 4000, so it stays below 1.
  roomSize = static_cast<float>(decay) * 0.00025f * 0.28f + 0.7f;
  damping = static_cast<float>(diffusion) * 0.01f * 0.4f;
  // A wet level of 0 dB gives a gain of 3 and -20 dB gives 0.3. With wetGain2 at 0 neither side is
  // mixed into the other.
  wetGain1 = static_cast<float>(3.0 * std::pow(10.0, wet * 0.05));
  wetGain2 = 0.0f;
  dryGain = static_cast<float>(2.0 * std::pow(10.0, dry * 0.05));
}

void LReverbProcessor::Process(float* buffer, int64_t n) {
  float* leftIn = sides.data();
  float* rightIn = leftIn + kEffectBlockFrames;
  const int32_t c = channels;
  for (int64_t i = 0; i < n; ++i) {
    leftIn[i] = buffer[i * c];
    rightIn[i] = c >= 2 ? buffer[i * c + 1] : 0.0f;
  }
  const float damp1 = damping, damp2 = 1.0f - damping;
  for (int64_t i = 0; i < n; ++i) {
    float x = (leftIn[i] + rightIn[i]) * inputGain;
    float out[2];
    for (int side = 0; side < 2; ++side) {
      float sum = 0.0f;
      for (Line& l : combs[side]) {
        float y = l.buffer[l.index];
        float state = y * damp2 + l.state * damp1;
        uint32_t bits;
        std::memcpy(&bits, &state, sizeof(bits));
        // An exponent of zero means zero or a denormal number. Flushing it keeps a fading tail
        // from circulating values that many processors handle slowly.
        if ((bits & 0x7F800000u) == 0) state = 0.0f;
        l.state = state;
        l.buffer[l.index] = x + state * roomSize;
        if (++l.index >= l.length) l.index = 0;
        sum += y;
      }
      for (Line& l : allPasses[side]) {
        float y = l.buffer[l.index];
        l.buffer[l.index] = sum + y * 0.5f;
        float o = y - sum;
        if (++l.index >= l.length) l.index = 0;
        sum = o;
      }
      out[side] = sum;
    }
    float left = out[0] * wetGain1 + out[1] * wetGain2 + leftIn[i] * dryGain;
    float right = out[1] * wetGain1 + out[0] * wetGain2 + rightIn[i] * dryGain;
    buffer[i * c] = left;
    // Channels after the second keep their input, and in mono the right result is dropped.
    if (c >= 2) buffer[i * c + 1] = right;
  }
}

void LReverbProcessor::Read(float* buffer, int64_t frames) {
  if (passThrough) {
    ReadEffectInput(source, buffer, frames, channels);
    return;
  }
  // The block buffers hold 8192 frames: longer reads go in pieces.
  while (frames > 0) {
    int64_t n = std::min(frames, kEffectBlockFrames);
    ReadEffectInput(source, buffer, n, channels);
    Process(buffer, n);
    buffer += n * channels;
    frames -= n;
  }
}

void LReverbProcessor::Seek(int64_t p) {
  Reset();
  // Seeking to 100000 starts the source at 91808 and runs 8192 frames through the filters, so the
  // tail is already sounding at the new spot. Seeking to 1000 has only 1000 frames to run, from 0.
  int64_t w = std::min<int64_t>(std::max<int64_t>(p, 0), kEffectBlockFrames);
  LAudioFilterSource::Seek(p - w);
  if (p >= 1 && w > 0 && !passThrough) {
    ReadEffectInput(source, block.data(), w, channels);
    Process(block.data(), w);
  }
}
