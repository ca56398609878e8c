// Fitting picture sizes into the 768 × 432 preview box, and the larger box
// of the 360-degree preview. Sides come out even.
#pragma once

#include <cstdint>

inline constexpr int32_t kPreviewBoxWidth = 768;
inline constexpr int32_t kPreviewBoxHeight = 432;

// A size fitted into the box keeping its proportion (rounded); a size that
// fits stays as it is. A side of 0 or less leaves the outputs untouched.
void FitSizeToPreviewBox(int32_t width, int32_t height, int32_t* x, int32_t* y);

// An aspect ratio fitted to the box (768 wide or 432 high); 768 × 432 when
// either part is 0.
void FitAspectToPreviewBox(int32_t ratioX, int32_t ratioY, int32_t* x, int32_t* y);

// The 360-degree preview: *x × *y hold the fitted preview size on entry and
// become three times it (or the source size when that is smaller), limited
// to 2073600 pixels.
void ScalePreviewSizeFor360(int32_t sourceWidth, int32_t sourceHeight, int32_t* x, int32_t* y);
