/*
 * Turns a frame of samples into prediction coefficients in three steps that hand data on through
 * members. WindowFrame fills frame, Autocorrelate reduces it to autocorrelation, and SolveLevinson
 * solves from that. The order field starts at 0 and must be set before solving, or only a[0] is
 * written.
 */
#include "audio/LpcAnalyser.h"

#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {
// Rows 1..11 belong to the lengths 32 .. 32768 (2^(row + 4)); row 12 serves
// every other length and is rebuilt each time.
int RowOfLength(uint64_t length) {
  for (int row = 1; row <= 11; ++row)
    if (length == (uint64_t{1} << (row + 4))) return row;
  return 12;
}
}  // namespace

LLpcAnalyser::LLpcAnalyser() { Allocate(); }

LLpcAnalyser::LLpcAnalyser(uint64_t maximumOrder) : maxOrder(maximumOrder) { Allocate(); }

void LLpcAnalyser::Allocate() {
  ready = maxOrder < kLpcFrameCapacity;
  for (int row = 0; row < 13 && ready; ++row) {
    rows[row] = AllocDoubleArray(uint64_t{16} << row);
    if (!rows[row]) ready = false;
    else rows[row][0] = -1.0;  // not built yet
  }
  // Sized once from maxOrder, which the later loops use as their bound, so raising that field
  // afterwards would run past the end.
  autocorrelation = AllocDoubleArray(maxOrder + 1);
  coefficients = AllocDoubleArray(maxOrder + 1);
  frame = AllocDoubleArray(kLpcFrameCapacity);
  fftReal = AllocFloatArray(4096);
  fftImaginary = AllocFloatArray(4096);
  ready = ready && autocorrelation && coefficients && frame && fftReal && fftImaginary;
  if (!ready) return;
  std::memset(autocorrelation, 0, (maxOrder + 1) * sizeof(double));
  std::memset(coefficients, 0, (maxOrder + 1) * sizeof(double));
  std::memset(frame, 0, kLpcFrameCapacity * sizeof(double));
  std::memset(fftReal, 0, 4096 * sizeof(float));
  std::memset(fftImaginary, 0, 4096 * sizeof(float));
}

LLpcAnalyser::~LLpcAnalyser() {
  for (double* row : rows) CheckedFree(row);
  CheckedFree(autocorrelation);
  CheckedFree(coefficients);
  CheckedFree(frame);
  CheckedFree(fftReal);
  CheckedFree(fftImaginary);
}

void LLpcAnalyser::BuildTaper(int row, uint64_t taper, uint64_t half, bool rebuild) {
  double* w = rows[row];
  // Real weights lie between 0 and 1, so -1 in the first slot can only mean an unbuilt row.
  if (!w || (w[0] != -1.0 && !rebuild)) return;
  for (uint64_t i = 0; i < taper; ++i) w[i] = (std::cos(2.0 * M_PI * double(i) / double(half) + M_PI) + 1.0) / 2.0;
  if (taper == 0) w[0] = 0.0;
}

bool LLpcAnalyser::WindowFrame(const float* x, uint64_t length) {
  if (!ready || length == 0 || length > kLpcFrameCapacity) return false;
  // For length 32, half is 16 and taper 8: samples 0 to 7 and 31 down to 24 are scaled, with w[4]
  // = 0.5, and 8 to 23 are copied. Entries from length onwards are not written.
  const uint64_t half = length - length / 2;
  const uint64_t taper = half / 2;
  const int row = RowOfLength(length);
  BuildTaper(row, taper, half, row == 12);
  const double* w = rows[row];
  for (uint64_t i = 0; i < taper; ++i) {
    frame[i] = x[i] * w[i];
    frame[length - 1 - i] = x[length - 1 - i] * w[i];
  }
  for (uint64_t i = taper; i < length - taper; ++i) frame[i] = x[i];
  return true;
}

void LLpcAnalyser::Autocorrelate(uint64_t n) {
  if (!ready) return;
  if (n > kLpcFrameCapacity) n = kLpcFrameCapacity;
  for (uint64_t lag = 0; lag <= maxOrder; ++lag) {
    double sum = 0.0;
    for (uint64_t k = 0; k + lag < n; ++k) sum += frame[k] * frame[k + lag];
    autocorrelation[lag] = sum;
  }
}

void LLpcAnalyser::SolveLevinson(double* a) const {
  if (!ready) return;
  const uint64_t p = order > maxOrder ? maxOrder : order;
  const double* r = autocorrelation;
  a[0] = 1.0;
  double error = r[0];
  if (error == 0.0) return;
  // With r = 1, 0.5, 0.25 the first round gives a[1] = -0.5 and error 0.75, the second a[2] = 0:
  // each sample is predicted as half the one before.
  for (uint64_t m = 0; m < p; ++m) {
    double sum = r[m + 1];
    for (uint64_t j = 1; j <= m; ++j) sum += a[j] * r[m + 1 - j];
    const double k = -sum / error;
    // Works in place: entries j and m + 1 - j each need the other's old value, so both are fetched
    // first. When m is odd the middle entry pairs with itself and is written once.
    for (uint64_t j = 1; j <= (m + 1) / 2; ++j) {
      const double low = a[j], high = a[m + 1 - j];
      a[j] = low + k * high;
      if (j != m + 1 - j) a[m + 1 - j] = high + k * low;
    }
    a[m + 1] = k;
    error *= 1.0 - k * k;
    // Another round would divide by zero; the higher entries of a keep what they held.
    if (error == 0.0) break;
  }
}
