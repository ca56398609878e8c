// LBlockConvolver: filters one channel with an FIR kernel of up to 4095 taps
// without latency. The first 128 taps run directly, sample by sample; the
// rest run as uniformly partitioned overlap-save blocks over 256-point
// transforms, so the output is the exact linear convolution.
#pragma once

#include <cstdint>

class LFft;

class LBlockConvolver {
 public:
  static constexpr int64_t kBlock = 128;
  static constexpr int64_t kMaxTaps = 4095;

  LBlockConvolver() = default;
  LBlockConvolver(const LBlockConvolver&) = delete;
  LBlockConvolver& operator=(const LBlockConvolver&) = delete;
  ~LBlockConvolver();

  // Sizes the partitions for order + 1 taps (order set before); false when
  // memory runs out or the order is outside 128..4094.
  bool Init();
  // Taps 0 .. min(P·128, 4095) - 1.
  void LoadKernel(const float* taps);
  // Filters count samples; input and output advance by stride floats.
  void Process(float* output, const float* input, int64_t count, int64_t stride);
  // Clears the state, then feeds 4094 samples of history (same stride).
  void Reset(const float* history, int64_t stride);

  int64_t order = 4094;

 private:
  struct Record {
    float* real;
    float* imaginary;
  };
  Record PartitionAt(int64_t p) const { return {partitions + p * 4 * kBlock, partitions + p * 4 * kBlock + 2 * kBlock}; }
  Record RingAt(int64_t r) const { return {ring + r * 4 * kBlock, ring + r * 4 * kBlock + 2 * kBlock}; }
  void EndBlock();
  void Free();

  LFft* fft = nullptr;
  int64_t partitionCount = 0;  // P
  int64_t ringSize = 0;        // R, a power of two
  float* partitions = nullptr;
  float* ring = nullptr;
  float reversed[kBlock] = {};  // the direct taps, last first, for the four-lane sum
  int64_t current = 0;   // c
  int64_t position = 0;  // s
};
