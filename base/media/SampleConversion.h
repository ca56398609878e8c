// Conversion of 16-bit PCM samples into the float samples audio streams carry.
#pragma once

#include <cstdint>

// out[i] = in[i] × (float)(1/32767): 32767 gives 1.0, -32768 slightly below -1.0.
void ConvertInt16ToFloat(float* out, const int16_t* in, int64_t count);
