// LFft: the system's one fast Fourier transform, radix 2 over separate real
// and imaginary float arrays of a power-of-two size, with its bit-reversal
// and twiddle tables made once per object. The forward transform carries
// the 1/n; the inverse is unscaled, so one after the other restores the input.
#pragma once

#include <cstdint>

// Larger transforms are refused (no tables): no caller needs them, and a
// damaged rate must not size a transform of 2^63.
inline constexpr uint32_t kMaxFftLog2Size = 24;

class LFft {
 public:
  // n = 2^(log2Size & 63); tables are left null (every transform then does
  // nothing) above kMaxFftLog2Size or when memory runs out.
  explicit LFft(uint32_t log2Size);
  ~LFft();
  LFft(const LFft&) = delete;
  LFft& operator=(const LFft&) = delete;

  // Frees the old tables and builds them for the new size.
  void Init(uint32_t log2Size);

  // In place, natural order in and out: X[k] = (1/n) Σ x[m] e^(-2πikm/n).
  // Four lanes when available; both forms give bit-identical results.
  void Forward(float* real, float* imaginary);
  // In place: x[m] = Σ X[k] e^(+2πikm/n). Nothing without an imaginary array.
  void Inverse(float* real, float* imaginary);
  // One butterfly stage of the inverse for half size h; Inverse runs it for
  // h = n/2, n/4, ..., 1, then permutes. Four lanes when fourLanes is set
  // and h > 3.
  void InverseStage(float* real, float* imaginary, uint64_t h, bool fourLanes);

  uint64_t log2Size = 0;
  uint64_t size = 0;
  uint64_t* bitReverse = nullptr;  // entry i: i with its log2Size low bits reversed
  float* cosine = nullptr;         // entry i: cos(2πi/n)
  float* sine = nullptr;           // entry i: sin(2πi/n)

 private:
  bool Ready() const { return bitReverse && cosine && sine && groupCosine && groupSine && swapPairs; }
  void Free();
  // The bit-reversal exchanges, then each element times scale (none when 1).
  void Permute(float* real, float* imaginary, float scale);
  void ForwardStagesScalar(float* real, float* imaginary);
  void ForwardStagesFourLanes(float* real, float* imaginary);
  void* rawBitReverse = nullptr;
  void* rawCosine = nullptr;
  void* rawSine = nullptr;
  // Derived from the tables above, for speed: the twiddle of group g of
  // every stage (cosine and sine of entry bitReverse[2g]), g < n/2, in
  // group order; and the index pairs (i, j), i < j, the permutation exchanges.
  float* groupCosine = nullptr;
  float* groupSine = nullptr;
  uint32_t* swapPairs = nullptr;
  uint64_t swapCount = 0;
  void* rawGroupCosine = nullptr;
  void* rawGroupSine = nullptr;
  void* rawSwapPairs = nullptr;
};
