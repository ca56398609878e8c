// Seam-carving resize: a frame changes width and height by removing or
// duplicating seams of low edge energy instead of scaling, so strong edges
// keep their shape. BGRA32, CPU. Energies and penalties are summed in 64
// bits.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

// 0 done, 1 cancelled, 2 failed (an empty frame or target, failed scaling
// or allocation). The frame leaves with the target size on 0.
int32_t SeamCarveResize(int32_t targetWidth, int32_t targetHeight, LProgressSink& sink, LImageBuffer& frame);

// One batch of seams: the frame's width becomes newWidth (at most half
// removed, at most half added).
int32_t SeamCarveWidthStep(LProgressSink& sink, LImageBuffer& frame, int32_t newWidth);

// The width after the next step from w toward target: growing by at most
// half, shrinking to at least half.
int32_t NextSeamWidth(int32_t width, int32_t target);
// The same for the turned (height) phase: round(1.5 w) and round(0.5 w).
int32_t NextSeamHeight(int32_t height, int32_t target);
// When both sides change the same way, the uniform scale that fixes the
// side changing less; false when no scale comes first.
bool SeamCarveScaleTarget(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight,
                          int32_t* scaledWidth, int32_t* scaledHeight);
