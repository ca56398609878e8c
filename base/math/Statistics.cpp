/*
 * Computes mean, variance, deviation and correlation through templates shared by the float and
 * byte entry points. Each statistic takes one pass for the mean and a second for the squared
 * distances from it. Correlation computes neither itself: the caller passes in the means and
 * deviations of both arrays.
 */
#include "base/math/Statistics.h"

#include <cmath>

namespace {

template <typename T>
double MeanOf(const T* values, int64_t n) {
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) sum += values[i];
  return sum * (1.0 / n);
}

template <typename T>
double VarianceAbout(const T* values, int64_t n, double mean) {
  // Divides by n, not n - 1: the values 1, 2, 3, 4 have mean 2.5, squared distances adding up to 5
  // and variance 1.25.
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    double d = values[i] - mean;
    sum += d * d;
  }
  return sum * (1.0 / n);
}

template <typename T>
double StdDev(const T* values, int64_t n, double* mean) {
  if (n <= 0) return 0.0;
  // Adds to what *mean already holds: starting from 1, the values 2 and 4 would give 3.5 instead
  // of 3.
  for (int64_t i = 0; i < n; ++i) *mean += values[i];
  *mean *= 1.0 / n;
  return std::sqrt(VarianceAbout(values, n, *mean));
}

template <typename T>
double Correlate(const T* a, const T* b, int64_t n, double meanA, double devA, double meanB,
                 double devB) {
  if (n <= 0 || devA == 0.0 || devB == 0.0) return 0.0;
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) sum += ((a[i] - meanA) / devA) * ((b[i] - meanB) / devB);
  // The sign is dropped, so an inverted signal scores like an equal one: {1, 3} against {3, 1}
  // sums to -2 and returns 1.
  return std::fabs(sum) * (1.0 / n);
}

template <typename T>
void Fill(LStatistics* record, const void* data, const T* values, int64_t n, int64_t start) {
  record->data = data;
  record->count = n;
  record->start = start;
  // Set before the early return, so a reused record shows zeros for an empty range.
  record->mean = record->variance = record->deviation = 0.0;
  if (n <= 0) return;
  record->mean = MeanOf(values, n);
  record->variance = VarianceAbout(values, n, record->mean);
  record->deviation = std::sqrt(record->variance);
}

}  // namespace

double StdDevFloat(const float* values, int64_t n, double* mean) { return StdDev(values, n, mean); }
double StdDevBytes(const uint8_t* values, int64_t n, double* mean) { return StdDev(values, n, mean); }

double CorrelateFloat(const float* a, const float* b, int64_t n, double meanA, double devA,
                      double meanB, double devB) {
  return Correlate(a, b, n, meanA, devA, meanB, devB);
}

double CorrelateBytes(const uint8_t* a, const uint8_t* b, int64_t n, double meanA, double devA,
                      double meanB, double devB) {
  return Correlate(a, b, n, meanA, devA, meanB, devB);
}

void MakeByteStatistics(LStatistics* record, const uint8_t* bytes, int64_t n) {
  Fill(record, bytes, bytes, n, 0);
}

void MakeFloatStatistics(LStatistics* record, const float* values, int64_t n, int64_t start) {
  // The record keeps the start of the whole array as data; the offset is applied only to the
  // values summed.
  Fill(record, values, values + start, n, start);
}

float ApproximateErf(double x) {
  double sign = x > 0 ? 1.0 : -1.0;
  // The fit covers x of 0 or more, and the sign restores the odd symmetry. At 0, t is 1 and the
  // coefficients add up to 1, giving 0.
  double t = 1.0 / (1.0 + 0.47047 * std::fabs(x));
  double poly = 0.3480242 * t - 0.0958798 * t * t + 0.7478556 * t * t * t;
  return static_cast<float>(sign * (1.0 - poly * std::exp(-x * x)));
}
