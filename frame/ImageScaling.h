// The scaling front: every resize of an image buffer goes through these
// routines, which work out fitted sizes and pixel aspect and try the
// engines in a fixed order (GPU, the integer scalers, the drawing surface,
// swscale, point sampling), falling back when one refuses.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"

struct LImageBuffer;

// Engines of LImageBuffer::ScaleTo.
inline constexpr int kScaleNearest = 0;
inline constexpr int kScaleSmooth = 1;

// 1 when the sink is cancelled at entry (nothing done); otherwise ScaleTo,
// then 0 when the destination is valid, else 2.
int ScaleToWithProgress(LProgressSink& progress, const LImageBuffer& source, LImageBuffer& destination,
                        int32_t width, int32_t height, bool fit, int mode);

// The source rectangle (x, y, rectWidth, rectHeight), which must lie inside
// the source, drawn with high-quality bicubic into a new destination of
// width x height (fitted with fit). Source formats 0-3. 0 done (also for an
// empty target, which resets the destination), 1 cancelled, 2 failed.
int CropAndScaleImage(LProgressSink& progress, const LImageBuffer& source, LImageBuffer& destination, int32_t x,
                      int32_t y, int32_t rectWidth, int32_t rectHeight, int32_t width, int32_t height, bool fit);

// High-quality resampling into the destination's own format and size.
void ScaleImageSmooth(LImageBuffer& destination, const LImageBuffer& source);
// Fast scaling into the destination's size; both of one format. False when
// no engine could do it.
bool ScaleImageToSize(LImageBuffer& destination, const LImageBuffer& source);
// Clears the destination to transparent black and draws the whole source
// stretched over it with the quality (0 nearest .. 4 high-quality bicubic).
bool DrawImageScaled(LImageBuffer& destination, const LImageBuffer& source, int quality);
// Same-format YUV scaling through FFmpeg's scaler (bilinear).
bool ScaleYuvWithSwscale(LImageBuffer& destination, const LImageBuffer& source);
// Point sampling of the whole source into the destination's size.
void ScaleImageNearest(LImageBuffer& destination, const LImageBuffer& source);

// The size ScaleTo gives a w x h source fitted into a box (keeps the ratio,
// rounds, never 0 on a side).
void FitSize(int32_t sourceWidth, int32_t sourceHeight, int32_t boxWidth, int32_t boxHeight, int32_t* width,
             int32_t* height);
