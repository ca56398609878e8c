// Scoring alignments of two series at once: the absolute correlation
// coefficient of the overlapping entries for each offset, the sums of
// products from FFT cross-correlations and the means and deviations from
// prefix sums, so that long recordings take seconds, not hours.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"

// For A of h entries and B of g >= h entries: scores[j] is the score of
// envelope offset k = j - h / 2 (A's first entry over B's entry k), for k
// from -(h / 2) to (g - h) + h / 2. The overlap is A [max(0, -k), min(h,
// g - k)) against the same entries of B shifted by k; a series without
// variation scores 0. False when memory runs out.
bool ScoreEnvelopeOffsets(const uint8_t* a, int64_t h, const uint8_t* b, int64_t g, LArray<double>& scores);

// out[j] = sum over i < na of a[i] * b[j * step + i], for every j with
// j * step + na <= nb, through FFT correlations of blocks of a. False when
// memory runs out.
bool SlidingDotProducts(const float* a, int64_t na, const float* b, int64_t nb, int64_t step, LArray<double>& out);

// The absolute correlation coefficient of two series from their sums; 0
// when either has no variation.
double CorrelationFromSums(double n, double sa, double sb, double saa, double sbb, double sab);
