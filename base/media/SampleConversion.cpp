/*
 * Scales by a factor computed once, leaving one multiplication per sample.
 */
#include "base/media/SampleConversion.h"

void ConvertInt16ToFloat(float* out, const int16_t* in, int64_t count) {
  const float scale = 1.0f / 32767.0f;
  for (int64_t i = 0; i < count; ++i) out[i] = in[i] * scale;
}
