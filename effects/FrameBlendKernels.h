// Whole-frame blend kernels: the mix of two frames by a weight (cross fades,
// the frame-rate node's in-between frames), the fade of a frame's alpha and
// the fade of an I420 frame toward white. Results: 0 done, 2 failed.
#pragma once

#include <cstdint>

struct LImageBuffer;

// Every byte (alpha included) becomes trunc(first x (1 - weight) + second x
// weight) in single precision; formats BGRA32, BGR24, RGB565 and I420 mix in
// place of format, any other format goes through BGRA32 copies and gives a
// BGRA32 destination. The three buffers must share format and size (an
// unallocated destination of that format is allocated) and 0 <= weight <= 1.
int BlendFrames(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, float weight);
// Packed pixels of pixelBytes bytes mixed byte by byte in the frames' own
// format, whatever it is (alpha included); 2 as BlendFrames.
int BlendPackedFrames(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, float weight,
                      int32_t pixelBytes);
// The I420 member of BlendFrames: luma and both chroma planes.
int BlendI420Frames(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second,
                    float weight);
// One RGB565 pixel: each field's two products truncated and masked before
// they are added (so the lowest steps of red and blue are lost).
uint16_t LerpRgb565Pixel(uint16_t a, uint16_t b, float weight);
// BGRA32 only: colour copied, alpha = trunc(alpha x (1 - weight)).
int FadeFrameAlpha(LImageBuffer& destination, const LImageBuffer& source, float weight);
// I420: luma toward 255 and chroma toward 128 by the weight.
int FadeI420TowardWhite(LImageBuffer& destination, const LImageBuffer& source, float weight);

// Shared by the kernels of the frame-mixing code: true when the destination
// has the source's format, width and height and CPU memory to write (an
// unallocated destination of that description is allocated here).
bool PrepareKernelDestination(LImageBuffer& destination, const LImageBuffer& like);
// True when both buffers are valid and of one format, width and height.
bool SameFrameShape(const LImageBuffer& a, const LImageBuffer& b);
