// Feathering of a matte: the alpha channel of a BGRA32 image blurred by the
// nested-box Gaussian of an integer radius, row pass then column pass.
// Alpha that was 0 stays 0, so an edge fades inward and never spills out.
#pragma once

#include <cstdint>

#include "effects/GaussianBoxKernel.h"

class LProgressSink;
struct LImageBuffer;

struct LAlphaFeather {
  LGaussianBoxKernel kernel;  // the boxes and weights of radius
  uint64_t radius = 0;

  // 0 stores the radius and leaves the kernel.
  void SetRadius(uint64_t newRadius);
  // Both BGRA32 of one size (an empty destination is allocated); the
  // destination takes the source's colour and the feathered alpha. A radius
  // past the image's diagonal is taken as the diagonal. 0 done, 2 failed.
  int32_t Apply(LProgressSink& progress, LImageBuffer& destination, const LImageBuffer& source);
};

// The new alpha of each of length 4-byte pixels into byte 3 of output (the
// other bytes of output are left as they are).
void FeatherAlphaLine(LAlphaFeather& feather, const uint8_t* line, uint8_t* output, int32_t length);
