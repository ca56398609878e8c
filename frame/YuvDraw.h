// Pictures drawn centred into I420 frames (limited-range BT.601 values, also
// for full-range frames) for the sequence renderer when it composes in
// I420: a BGR24 picture copied, a BGRA32 one blended by its alpha. The
// picture starts on an even column and row; pixels outside it are not
// touched. False for invalid buffers, other formats or a destination
// smaller than the picture.
#pragma once

#include <cstdint>

struct LImageBuffer;

bool DrawBgrIntoI420(LImageBuffer& destination, const LImageBuffer& source);
// Luma by each pixel's own alpha; the chroma of a 2 x 2 block by its
// bottom-right pixel's, of a last odd column by the lower pixel's, in a last
// odd row by the right pixel's of each pair.
bool BlendBgraIntoI420(LImageBuffer& destination, const LImageBuffer& source);
// Where a picture of that size lands: half the margin, raised to even.
void CentredEvenOrigin(int32_t destination, int32_t source, int32_t* origin);
