// BlurFrame32: blurs (negative radius) or sharpens (positive radius) a BGRA32
// picture with a box-Gaussian kernel, row pass then column pass. Radii
// below 6 fade the effect in; 0 copies.
#pragma once

#include <cstdint>

#include "effects/GaussianBoxKernel.h"

class LProgressSink;
struct LImageBuffer;

// 0 done, 1 cancelled (asked every 64 rows and columns), 2 failed: source
// and destination not both BGRA32 of one size (an empty destination is
// allocated), or a radius that is not finite.
int32_t BlurFrame32(LGaussianBoxKernel& kernel, LProgressSink& sink, LImageBuffer& destination,
                    const LImageBuffer& source);

// One line of count BGRA32 pixels through the kernel's blur; the sharpen
// form gives clamp(2 x source - blurred, 0, 255) per channel.
void BlurRowBoxGaussian(LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* destination, int32_t count);
void SharpenRowBoxGaussian(LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* destination,
                           int32_t count);
