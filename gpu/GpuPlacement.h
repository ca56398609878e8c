// Buffers resized, stretched, fitted, covered and cropped on the GPU. Each
// answers false (no CPU fallback here) when no usable GPU exists, a buffer
// is invalid or a format is not accepted, so that callers take their CPU
// paths. Sources are BGRA32, I420 (limited) or NV12; RGB and YUV never mix.
// RegisterGpuHooks puts them behind the scaling front (frame/GpuScaleHooks.h).
#pragma once

#include <cstdint>

struct LImageBuffer;

// One bilinear fetch that returns two neighbouring cubic taps.
struct LCubicTap {
  float x = 0, y = 0;  // offset in texture units
  float weight = 0;
  float reserved = 0;
};

inline constexpr int32_t kCubicTaps = 27;

// The largest rectangle of the source's shape inside the destination, in
// normalised coordinates {left, top, right, bottom} with y up.
void FitRectNdc(double out[4], int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                int32_t destinationHeight);
// The cubic taps (k(x) = 1.5x^3 - 2.5x^2 + 1 over the reduction's scale) in
// pairs for a source size shrinking to a destination size; horizontal puts
// the offsets in x, else in y.
void BuildCubicTaps(LCubicTap table[kCubicTaps], float* weightSum, int32_t sourceSize, int32_t destinationSize,
                    bool horizontal);
// The quad's y values (fit bands above and below) or x values (bands at the
// sides) for a fit, and the overflowing ones of a cover: {x extent, y extent}.
void FitQuadExtent(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, bool cover,
                   float extent[2]);

// Formats 0 and 13: bilinear when growing, two cubic passes when shrinking.
bool GpuScaleImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool GpuStretchImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool GpuFitImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
// Fit, filtered when the picture shrinks: cubic across into the fitted
// width, then down as the fitted quad (formats 0 and 13).
bool GpuFitImageSmooth(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool GpuCoverImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
// rect: {left, top, right, bottom} in source pixels; the rest of the frame
// transparent black.
bool GpuCropToRect(LImageBuffer& destination, const LImageBuffer& source, const double rect[4]);

// The BGRA32 source drawn over the template (BGRA32 or NV12, fitted to its
// size first when the sizes differ) into the destination in the template's
// format.
bool ConvertBgraImageGpu(LImageBuffer& destination, const LImageBuffer& source, const LImageBuffer& templateImage);

// The table RegisterGpuHooks registers.
struct LGpuImageScalers;
const LGpuImageScalers* GpuPlacementScalers();
