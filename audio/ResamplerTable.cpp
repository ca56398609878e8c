/*
 * Builds the coefficient table of a polyphase resampler. It first picks a row count and a step
 * whose quotient equals or approximates input rate / output rate, then fills one windowed-sinc row
 * for each fractional position between two input frames. The table owns its coefficients and frees
 * them when rebuilt or destroyed.
 */
#include "audio/ResamplerTable.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {

// The modified Bessel function of order 0 by its power series, k = 0 to 6.
double BesselI0(double x) {
  double quarter = x * x / 4.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 6; ++k) {
    term *= quarter / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

void ApproximateRatio(double ratio, int32_t* phases) {
  // Starting at the ratio itself means a numerator rounded to 0 cannot win, since its error equals
  // the ratio. For 1.5, i = 1 gives 2/1 with error 0.5, then i = 2 gives 3/2 exactly and ends the
  // search.
  double best = ratio;
  for (int32_t i = 1; i <= 255; ++i) {
    // The rounded numerator is kept in 16 bits, as the search always did.
    auto numerator = static_cast<int16_t>(static_cast<int32_t>(std::round(i * ratio)));
    double err = std::fabs(ratio - static_cast<double>(numerator) / i);
    if (err < best) {
      *phases = i;
      if (err < 0.00001) break;
      best = err;
    }
  }
}

}  // namespace

LResamplerFilterTable::~LResamplerFilterTable() { CheckedFree(coefficients); }

void MakeResamplerFilterTable(LResamplerFilterTable* table, int32_t inputRate, int32_t outputRate, int32_t taps,
                              bool approximate) {
  // An odd count gives the filter a centre tap; other counts leave the table untouched.
  if (taps <= 0 || taps % 2 == 0) return;
  if (inputRate <= 0) inputRate = 44100;
  if (outputRate <= 0) outputRate = 44100;
  double ratio = static_cast<double>(inputRate) / outputRate;
  int32_t phases = 1;
  int64_t step = 0;
  int32_t remainder = inputRate % outputRate;
  // The smallest N with remainder × N a multiple of the output rate.
  int64_t exactPhases = remainder == 0 ? 1 : outputRate / std::gcd(remainder, outputRate);
  if (!approximate && exactPhases <= kMaxExactResamplerPhases) {
    phases = static_cast<int32_t>(exactPhases);
    // From 48000 to 44100 the remainder is 3900 and the divisor 300, so 147 phases and step 160.
    step = static_cast<int64_t>(inputRate) * phases / outputRate;
  } else {
    ApproximateRatio(ratio, &phases);
    step = std::llround(phases * ratio);
  }
  table->phases = phases;
  // A step of 0 would keep the reader on one input frame forever.
  table->step = step == 0 ? 1 : static_cast<int32_t>(step);
  table->taps = taps;
  CheckedFree(table->coefficients);
  table->coefficients = AllocFloatArray(static_cast<uint64_t>(phases) * static_cast<uint64_t>(taps));
  if (!table->coefficients) return;

  double cutoff, beta;
  if (inputRate < outputRate) {
    cutoff = 0.975;
    beta = 5.6;
  } else {
    // The cutoff is a fraction of half the input rate. Going down, it must lie below half the
    // output rate to hold back aliasing: 48000 to 44100 gives 0.91875 - 0.046875 = 0.871875.
    cutoff = static_cast<double>(outputRate) / inputRate - 0.046875;
    beta = 4.538;
  }
  const double half = (taps - 1) / 2;
  // For 63 taps half is 31 and edge 1024. The distance d stays within 32 of the centre, so the
  // square root below never gets a negative argument.
  const double edge = (half + 1) * (half + 1);
  const double norm = BesselI0(beta);
  const double pi = 3.14159265358979323846;
  float* c = table->coefficients;
  for (int32_t p = 0; p < phases; ++p) {
    for (int32_t j = 0; j < taps; ++j) {
      double d = (j - half) - static_cast<double>(p) / phases;
      double value = cutoff;
      // At the centre tap of row 0 sin(x) / x would be 0 / 0; its limit of 1 leaves the cutoff as
      // the value.
      if (d != 0.0) {
        double x = pi * cutoff * d;
        value = cutoff * std::sin(x) / x * BesselI0(beta * std::sqrt(1.0 - d * d / edge)) / norm;
      }
      *c++ = static_cast<float>(value);
    }
  }
}
