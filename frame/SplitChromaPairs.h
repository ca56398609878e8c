// Splitting the interleaved Cb, Cr pairs of an NV12 chroma plane into the
// two chroma planes of I420: an SSE2 routine with streaming stores and the
// plain byte loop it must agree with.
#pragma once

#include <cstdint>

// For each of rows rows and each pair j: cb[j] = source[2j], cr[j] =
// source[2j + 1]; rows advance by their own strides. Runs of at least 64
// pairs (a whole contiguous block counts as one run) go 32 pairs a step
// through SSE2; outputs of at least half the largest cache stream past it
// where they are 16-byte aligned, fenced before returning. Shorter runs and
// run ends take the byte loop. Where SSE2 is not
// built in, the byte loop does all.
void SplitChromaPairs(const uint8_t* source, uint8_t* cb, uint8_t* cr, uint32_t rows, uint64_t pairs,
                      uint64_t sourceStride, uint64_t cbStride, uint64_t crStride);
void SplitChromaPairsPlain(const uint8_t* source, uint8_t* cb, uint8_t* cr, uint32_t rows, uint64_t pairs,
                           uint64_t sourceStride, uint64_t cbStride, uint64_t crStride);

// The output size (both planes, bytes) from which aligned outputs stream;
// 0 restores the default of half the largest cache. For tests and tuning.
void SetChromaStreamingThreshold(uint64_t bytes);

// SplitChromaPairs when the processor flags report SSE2, else the plain loop.
void SplitChromaPairsBest(const uint8_t* source, uint8_t* cb, uint8_t* cr, uint32_t rows, uint64_t pairs,
                          uint64_t sourceStride, uint64_t cbStride, uint64_t crStride);
