/*
 * Turns samples into peak bytes and reworks such bytes. The accumulator collects maxima frame by
 * frame and emits a block through EncodePeakByte, which also encodes scaled bytes, so both follow
 * the same rounding and limits.
 */
#include "audio/cache/PeakBytes.h"

#include "base/containers/CheckedAlloc.h"

uint8_t EncodePeakByte(float value) {
  // The negated test also sends NaN to 0.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  uint8_t b = static_cast<uint8_t>(static_cast<int32_t>(value * 255.0f) & 0xFF);
  return b == 0 ? 1 : b;  // any sound above zero stays visible
}

void ScalePeakBytes(uint8_t* pairs, float gain, int64_t count) {
  if (gain == 1.0f) return;
  // count is in bytes, twice the number of pairs. Byte 200 at gain 2.0 is limited to 255.
  for (int64_t i = 0; i < count; ++i) pairs[i] = EncodePeakByte(static_cast<float>(pairs[i]) * 0.003921569f * gain);
}

void MergePeakChannels(const uint8_t* blocks, int32_t channels, int64_t count, uint8_t* output) {
  for (int64_t k = 0; k < count; ++k) {
    uint8_t positive = 0;
    uint8_t negative = 0;
    const uint8_t* block = blocks + k * channels * 2;
    for (int32_t c = 0; c < channels; ++c) {
      if (block[2 * c] > positive) positive = block[2 * c];
      if (block[2 * c + 1] > negative) negative = block[2 * c + 1];
    }
    output[2 * k] = positive;
    output[2 * k + 1] = negative;
  }
}

LPeakAccumulator::LPeakAccumulator(int32_t channels) : channels_(channels) {
  maxima_ = static_cast<float*>(CheckedMalloc(sizeof(float) * 2 * static_cast<uint64_t>(channels)));
  Restart(0);
}

LPeakAccumulator::~LPeakAccumulator() { CheckedFree(maxima_); }

void LPeakAccumulator::Restart(int64_t frame) {
  if (maxima_) {
    for (int32_t i = 0; i < 2 * channels_; ++i) maxima_[i] = 0.0f;
  }
  // Keeps blocks on the file's 256-frame grid: restarting at frame 300 gives 44, so the block is
  // full after 212 more frames.
  fill_ = static_cast<int32_t>(frame % kPeakBlockFrames);
}

bool LPeakAccumulator::AddFrame(const float* frame, uint8_t* out) {
  for (int32_t c = 0; c < channels_; ++c) {
    // A NaN compares false and changes neither peak.
    if (frame[c] > maxima_[2 * c]) maxima_[2 * c] = frame[c];
    if (-frame[c] > maxima_[2 * c + 1]) maxima_[2 * c + 1] = -frame[c];
  }
  if (++fill_ < kPeakBlockFrames) return false;
  Emit(out);
  return true;
}

bool LPeakAccumulator::Flush(uint8_t* out) {
  // A block that was just completed has already been emitted by AddFrame, so it is not written
  // twice.
  if (fill_ == 0) return false;
  Emit(out);
  return true;
}

void LPeakAccumulator::Emit(uint8_t* out) {
  for (int32_t i = 0; i < 2 * channels_; ++i) {
    out[i] = EncodePeakByte(maxima_[i]);
    maxima_[i] = 0.0f;
  }
  fill_ = 0;
}
