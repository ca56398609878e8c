// Conversions between the YUV layouts without passing through RGB: the
// table entries I420 limited <-> YUY2, NV12 -> I420 limited, I420 limited
// <-> I420 full and I420 limited -> NV12, and the centred NV12-into-I420 copy
// of frame drawing.
#pragma once

#include "frame/PixelConversionTable.h"

// Equal sizes, source 11, destination 10 (allocated in its own format when
// it has no memory yet, and refused when its rows cannot hold whole
// four-byte groups). An odd width's last group repeats the row's last Y.
bool ConvertI420LimitedToYuy2(LImageBuffer& destination, const LImageBuffer& source);
// Equal sizes, source 10, destination 11. Chroma comes from the first row of
// each pair. A tight odd-width row whose last group lacks its Cr byte takes
// the Cr of the group before (128 for a width of 1).
bool ConvertYuy2ToI420Limited(LImageBuffer& destination, const LImageBuffer& source);
// The destination becomes I420 limited of the source's size with strides
// rounded up to 16 bytes; the Y plane is copied, the chroma pairs split.
bool ConvertNv12ToI420Limited(LImageBuffer& destination, const LImageBuffer& source);
// Range changes between two I420 images of equal size (either code on
// either side): limited -> full clamps through YuvClampTable, full -> limited
// needs no clamp.
bool ConvertI420LimitedToFull(LImageBuffer& destination, const LImageBuffer& source);
bool ConvertI420FullToLimited(LImageBuffer& destination, const LImageBuffer& source);
// I420 limited -> NV12: the destination becomes NV12 of the source's size
// over memory of even width and height (a texture needs even sizes): the
// luma stride and rows are rounded up to even and an odd width or height is
// padded there by repeating the last column or row.
bool ConvertI420ToNv12(LImageBuffer& destination, const LImageBuffer& source);

// Places an NV12 picture in the middle of an I420 picture of any size, or
// copies the middle of a larger one: offsets (larger - smaller) / 2 rounded
// up to even; pixels outside the copied area keep their values. False when a
// buffer is not of those formats or a plane has no memory.
bool CopyNv12CenteredToI420(LImageBuffer& destination, const LImageBuffer& source);
