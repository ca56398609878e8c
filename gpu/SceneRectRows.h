// The row kernels of the scene renderer's rectangle fast path: a bilinear
// texel row in two steps, the two source rows blended into 15-bit channels
// once, then each target pixel from its two neighbouring texels.
#pragma once

#include <cstdint>

// A bilinear tap along one axis: the two texel indices (times 4, for BGRA)
// and the weight of the second, 0 to 255; j is i + 4 whenever a is above 0.
struct LSceneTap {
  int32_t i, j, a;
};

LSceneTap MakeSceneTap(float coordinate, int32_t size);
// mixed[k] = (row0[k] x (256 - a) + row1[k] x a + 1) / 2 for bytes
// first .. first + count - 1.
void MixSceneRows(const uint8_t* row0, const uint8_t* row1, int32_t a, int32_t first, int32_t count,
                  uint16_t* mixed);
// BGRA pixels from the mixed row: pixel x blends the texels at starts[x]
// and starts[x] + 4 by weights[4x] / 256 (the weight repeated for the four
// channels). The mixed row needs 8 readable entries past every start.
void SampleSceneRow(const uint16_t* mixed, const int32_t* starts, const int16_t* weights, int32_t count,
                    uint8_t* out);
