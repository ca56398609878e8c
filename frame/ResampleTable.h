// Per-axis filter tables of the smooth planar scaler: for each output sample
// the first source index and its 16-bit cubic weights, trimmed of negligible
// taps and padded so that the vector passes need no bounds tests.
#pragma once

#include <cstdint>

#include "frame/ResampleKernels.h"

// One axis of one plane. entries[i] is {weights of output i, first source
// index, tap count}; weight rows are rowBytes apart in one aligned block,
// zero beyond each row's taps.
struct LResampleTable {
  LResampleContribution* entries = nullptr;
  int64_t outputCount = 0;  // destination length, rounded up to alignment / 4 when padded
  int64_t maxTaps = 0;      // the largest tap count of any row
  ResampleTap* weightBlock = nullptr;
  int64_t rowBytes = 0;  // maxTaps rounded up to alignment / 2 weights, times 2

  LResampleTable() = default;
  ~LResampleTable() { Free(); }
  LResampleTable(const LResampleTable&) = delete;
  LResampleTable& operator=(const LResampleTable&) = delete;

  // Back to the empty table.
  void Free();
};

// Cubic convolution with a = -0.5.
double CubicKernel(double x);

// Builds the table mapping sourceLength samples onto destinationLength. With
// padding, rows near the source's end are widened to four taps ending at its
// last sample and the row count is rounded up. False, with an empty table,
// for non-positive lengths or when memory is short.
bool BuildResampleTable(LResampleTable& table, int64_t sourceLength, int64_t destinationLength, int64_t alignment,
                        bool padding);
