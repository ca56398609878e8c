// Rotate-and-crop entries by pixel format and the opaque black pixel array;
// the channel operations themselves are LImageBuffer members
// (MergeChannels, CopyChannels, RotateCropFrom).
#pragma once

#include <cstdint>

struct LImageBuffer;
struct LRotateCrop;

// The RGB555 member of the rotate-and-crop entries: 2 unless the source
// has a store and both buffers are RGB555 of positive sizes; else the
// result of RotateCropImage (0 done, 2 refused).
int32_t RotateCropRgb555(const LRotateCrop& params, LImageBuffer& destination, const LImageBuffer& source);

// count BGRA32 pixels of opaque black (bytes 0, 0, 0, 255) from the heap,
// freed by the caller with free(); null when the memory is not there or
// count reaches 2^62.
uint32_t* AllocOpaqueBlackPixels(uint64_t count);
