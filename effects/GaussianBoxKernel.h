// LGaussianBoxKernel: a Gaussian approximated by nested boxes with 16-bit
// weights, each box a running sum, so a blur costs the same at any radius.
// Built by InitGaussianBoxKernel; the blur passes keep their sums in it.
#pragma once

#include <cstdint>

inline constexpr int32_t kMaxGaussianBoxes = 50;

struct LGaussianBoxKernel {
  int32_t count = 0;  // boxes, 1..50 (0 before the first non-zero radius)
  double radius = 0;  // as asked, sign included
  int32_t radii[kMaxGaussianBoxes] = {};  // half-widths, rising
  int32_t sums[3][kMaxGaussianBoxes] = {};  // running values of a pass
  int32_t tapWeights[kMaxGaussianBoxes] = {};  // weight of one sample of box k

  // One row of count BGR24 pixels (the transitions' 24-bit frames): the
  // blur, and the sharpen clamp(2 x source - blurred, 0, 255). Boxes cut
  // off by a row end are renormalised over the pixels that exist.
  // Defined with the 32-bit line filter (BoxGaussianBlur.cpp).
  void BlurRowBgr24(const uint8_t* source, uint8_t* destination, int32_t count);
  void SharpenRowBgr24(const uint8_t* source, uint8_t* destination, int32_t count);
};

// Builds the kernel for |radius| (sigma = |radius| / 3); fiftyBoxes asks
// for 50 boxes before merging equal radii. Radius 0 stores the radius only.
// A radius that is not finite is taken as 0; one above 16384 as 16384.
void InitGaussianBoxKernel(LGaussianBoxKernel& kernel, double radius, bool fiftyBoxes);
