// Display aspect ratios of image descriptions: whether two pictures show
// with the same shape, and the pixel aspect that gives a wanted display
// aspect (LImageFormat::GetDisplayAspectRatio is defined beside them).
#pragma once

#include <cstdint>

#include "frame/ImageFormat.h"

// True when both display aspects are valid and equal (cross products of the
// reduced ratios), or both are missing.
bool HaveSameDisplayAspect(const LImageFormat& a, const LImageFormat& b);

// The pixel aspect that shows a width x height picture at the display aspect:
// 1/1 for a missing aspect, square pixels, or a ratio whose terms pass 255.
LRational SampleAspectFromDisplayAspect(LRational displayAspect, int32_t width, int32_t height);
