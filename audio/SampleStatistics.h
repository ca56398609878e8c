// Block statistics over interleaved float samples (frame k of channel c at
// k × channels + c): peaks, mean squares and gains, for the meters, the
// normalisation, the limiter and the effects. No allocation anywhere.
#pragma once

#include <cstdint>

// The largest |sample| among frames × channels samples: the running maximum
// and minimum both start at 0, so an empty block gives 0 and NaN is passed
// over.
float GetBlockPeak(const float* samples, int64_t frames, uint8_t channels);
// The same peak and the frame at which it first occurs (the maximum wins a
// tie with the minimum); *frame is 0 when the block has no non-zero sample.
float GetBlockPeakPosition(const float* samples, int64_t frames, uint8_t channels, int64_t* frame);
// The peak of one channel.
float GetChannelPeak(int32_t channel, const float* samples, int64_t frames, uint8_t channels);

void ApplyGain(float gain, float* samples, int64_t count);
void ApplyChannelGain(int32_t channel, float gain, float* samples, int64_t frames, uint8_t channels);

// The sum of squares divided by the sample count, accumulated in single
// precision; 0 for no frames or a null block. With four lanes and more than
// 15 samples, sixteen samples a step in four partial sums, so the last bits
// may differ from a straight sum.
float GetBlockMeanSquare(const float* samples, int64_t frames, uint8_t channels);
// One channel's sum of squares divided by frames; 0 for no frames.
float GetChannelMeanSquare(int32_t channel, const float* samples, int64_t frames, uint8_t channels);

// Sets every NaN and infinite sample to 0 and returns the block peak of what
// remains, so a damaged sample can never reach a gain or an integer
// conversion. Both lane forms give the same result.
float ClearNonFiniteAndGetPeak(float* samples, int64_t count);
