// Mean, deviation and correlation of sample arrays (used to line clips up by
// their sound), and an approximation of the error function. All sums are in
// double precision and divide by multiplying with 1/n.
#pragma once

#include <cstdint>

struct LStatistics {
  const void* data = nullptr;
  int64_t count = 0;
  int64_t start = 0;  // first index used; 0 for byte data
  double mean = 0.0;
  double variance = 0.0;
  double deviation = 0.0;
};

// Adds the values to *mean (the caller sets it to 0 first), turns it into
// the mean and returns sqrt(Σ(x - mean)² / n). n ≤ 0 returns 0 and leaves
// *mean alone.
double StdDevFloat(const float* values, int64_t n, double* mean);
double StdDevBytes(const uint8_t* values, int64_t n, double* mean);

// |Σ((a - meanA) / devA) × ((b - meanB) / devB)| / n; 0 when n ≤ 0 or either
// deviation is 0 (a constant signal correlates with nothing).
double CorrelateFloat(const float* a, const float* b, int64_t n, double meanA, double devA,
                      double meanB, double devB);
double CorrelateBytes(const uint8_t* a, const uint8_t* b, int64_t n, double meanA, double devA,
                      double meanB, double devB);

// Fill the record: mean, variance Σ(x - mean)² / n and deviation.
void MakeByteStatistics(LStatistics* record, const uint8_t* bytes, int64_t n);
// Over values[start] .. values[start + n - 1].
void MakeFloatStatistics(LStatistics* record, const float* values, int64_t n, int64_t start);

// erf by Abramowitz and Stegun 7.1.25 (error below 2.5e-5); the sign of 0
// counts as negative.
float ApproximateErf(double x);
