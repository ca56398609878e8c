// Circular and radial blurs through polar coordinates: the frame resampled
// around its centre into a polar image (a column per border pixel, a row
// per unit of distance), a moving average along the angle (circular) or a
// growing one along the radius (radial), and the result resampled back.
// Results: 0 done, 2 failed.
#pragma once

#include <cstdint>

struct LImageBuffer;

struct LPolarBlur {
  double amount = 0;  // pixels
  bool radial = false;

  // BGRA32 only; the frame is untouched unless the polar image was made.
  int32_t Apply(LImageBuffer& frame) const;
};

struct LPolarMap {
  LImageBuffer* cartesian = nullptr;  // the frame, not owned
  LImageBuffer* polar = nullptr;      // owned by the call

  // Allocates the polar image (2W + 2H - 4 wide, ceil(diagonal / 2) high)
  // through the memory-checked allocation; it stays empty when refused.
  void Init(LImageBuffer& frame, LImageBuffer& polarImage);
  int32_t ToPolar(int32_t rows);
  int32_t FromPolar(int32_t rows);
};

// The polar image's size for a W x H frame.
void PolarImageSize(int32_t width, int32_t height, int32_t* columns, int32_t* rows);
// Circular moving average of 2r + 1 pixels along each row (r limited to
// (width - 1) / 2).
int32_t BoxBlurRowsWrapped(LImageBuffer& image, int32_t radius, int32_t rows);
// Moving average down each column whose window grows with the distance from
// row 0 up to 2r + 1 rows (r limited to (height - 1) / 2).
int32_t BoxBlurColumnsGrowing(LImageBuffer& image, int32_t radius, int32_t columns);
