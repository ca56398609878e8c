// The three kernels that turn a FLAC subframe's residual back into samples,
// as the format defines fixed and linear-predictive subframes. `samples`
// points at the first sample after the warm-up samples (which lie before
// it); all arithmetic wraps like the format's reference instead of
// overflowing a signed type.
#pragma once

#include <cstdint>

// Fixed predictor of order 0..4.
void RestoreFixed(int32_t* samples, const int32_t* residual, int32_t count, int order);
// Linear prediction with 32-bit (wrapping) accumulation: streams of up to
// 23 bits per sample.
void RestoreLpc(int32_t* samples, const int32_t* residual, int32_t count, const int32_t* qlp, int order, int shift);
// The same with 64-bit accumulation, for wider samples.
void RestoreLpcWide(int32_t* samples, const int32_t* residual, int32_t count, const int32_t* qlp, int order,
                    int shift);
