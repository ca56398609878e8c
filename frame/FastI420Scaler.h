// The fast planar 4:2:0 scaler: resizes an I420 picture (either range) into
// another of the destination's own size with integer error terms instead of
// filter kernels. Samples between two source samples are averaged or
// interpolated with a small weight table; samples skipped when shrinking
// fold into the next output.
#pragma once

#include <cstdint>

struct LImageBuffer;

// Both buffers of the same format, I420 limited or full range; the
// destination keeps its size (and gets CPU memory when it has none). False,
// writing nothing, for other formats or planes that cannot be addressed.
bool ScaleI420Fast(LImageBuffer& destination, const LImageBuffer& source);

// The weight for n samples folded into one, floor(255 / n): 255, 127, 85,
// ... 1 from n = 128 on, and 0 past 255, where the 256-entry step table ends.
uint8_t FastScaleStep(int64_t n);
