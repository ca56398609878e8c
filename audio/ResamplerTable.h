// LResamplerFilterTable: the polyphase windowed-sinc filter of sample-rate
// conversion: the rational step between two rates and the coefficients of
// every phase. The resampling streams and sinks own one and run the
// convolution with it.
#pragma once

#include <cstdint>

// Exact ratios needing more phases than this fall back to the approximate
// search: odd rates would otherwise ask for tens of thousands of phases.
inline constexpr int32_t kMaxExactResamplerPhases = 4096;

struct LResamplerFilterTable {
  LResamplerFilterTable() = default;
  ~LResamplerFilterTable();
  LResamplerFilterTable(const LResamplerFilterTable&) = delete;
  LResamplerFilterTable& operator=(const LResamplerFilterTable&) = delete;

  int32_t phases = 0;  // N, the denominator of the rate ratio
  int32_t step = 0;    // the input moves step / N samples per output sample; never 0
  int32_t taps = 0;
  float* coefficients = nullptr;  // phases × taps, phase after phase; null when refused
};

// Fills the table for inputRate to outputRate (each taken as 44100 when 0 or
// less). taps must be odd; an even (or non-positive) count leaves the table
// untouched. approximate: the best ratio with at most 255 phases; otherwise
// the exact ratio (with the fallback above). A previous coefficient array is
// freed; on allocation failure the table has none.
void MakeResamplerFilterTable(LResamplerFilterTable* table, int32_t inputRate, int32_t outputRate, int32_t taps,
                              bool approximate);
