// The dynamics processors' last step: interleaved frames scaled by a gain
// that moves by a fixed step each frame, so block gains join without clicks.
#pragma once

#include <cstdint>

// Writes n frames of `from` scaled into `to`; `gain` holds the gain for the
// next frame on return.
inline void ApplyGainRamp(const float* from, float* to, int64_t n, int32_t channels, float& gain,
                          float step) {
  for (int64_t f = 0; f < n; ++f) {
    for (int32_t c = 0; c < channels; ++c) to[c] = from[c] * gain;
    gain += step;
    to += channels;
    from += channels;
  }
}
