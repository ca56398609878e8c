// The input of the neural-network models: an image as three planes of
// floats (red, green, blue, each w x h, row after row) scaled to 0..1.
#pragma once

#include <cstdint>

struct LImageBuffer;

// Borrowed storage of the tensor: exactly 3 x w x h floats.
struct LFloatTensorView {
  float* data;
  uint64_t count;
};

// Fills the tensor from the image: a larger image is cut at the right and
// bottom, a smaller one extended by repeating its last column and row.
// Formats other than BGRA32, BGRX32, RGBA32 and RGBX32 are read through a
// BGRA32 conversion. False (tensor untouched) for an invalid image, a size
// that is not positive or too large, a tensor of another element count or
// an image that cannot be read.
bool ImageToPlanarFloatTensor(const LImageBuffer& image, int32_t width, int32_t height, LFloatTensorView tensor);
