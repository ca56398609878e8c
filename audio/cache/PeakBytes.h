// Waveform peak bytes of the ".grf" files: per 256 frames and channel one
// positive and one negative peak byte; their encoding, the running block
// accumulator of the cache writers, gain scaling and channel merging.
#pragma once

#include <cstdint>

inline constexpr int32_t kPeakBlockFrames = 256;

// v >= 0: 0 stays 0, 1.0 and above give 255, anything else at least 1.
uint8_t EncodePeakByte(float value);
// Replaces every byte b by the encoding of b / 255 × gain (nothing for 1.0).
void ScalePeakBytes(uint8_t* pairs, float gain, int64_t count);
// One pair per block: the largest positive and negative bytes over the channels.
void MergePeakChannels(const uint8_t* blocks, int32_t channels, int64_t count, uint8_t* output);

// The running maxima of one block; Add returns true when a block is full.
class LPeakAccumulator {
 public:
  explicit LPeakAccumulator(int32_t channels);
  ~LPeakAccumulator();
  LPeakAccumulator(const LPeakAccumulator&) = delete;
  LPeakAccumulator& operator=(const LPeakAccumulator&) = delete;

  bool ok() const { return maxima_ != nullptr; }
  // Adds one frame; when its block is complete, writes 2 × channels bytes to out.
  bool AddFrame(const float* frame, uint8_t* out);
  // The bytes of a partly filled block (false when it is empty); resets it.
  bool Flush(uint8_t* out);
  // Starts over at a frame inside a block (after a truncation).
  void Restart(int64_t frame);

 private:
  void Emit(uint8_t* out);
  int32_t channels_;
  float* maxima_ = nullptr;  // 2 × channels: max, then -min
  int32_t fill_ = 0;
};
