// Fills of YUV images with one colour, given as B, G, R, A bytes and turned
// into BT.601 luma and chroma.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"

struct LImageBuffer;

// YUY2, I420 limited range or NV12, with the limited-range values
// Y = (263 R + 516 G + 100 B + 16896) >> 10,
// U = 128 + ((450 B - 298 G - 152 R + 511) >> 10),
// V = 128 + ((450 R - 377 G - 73 B + 511) >> 10).
// 0 done, 1 cancelled by the sink, 2 for a buffer it cannot address.
int FillYuvLimitedRange(LProgressSink& sink, const uint8_t colour[4], LImageBuffer& buffer);

// I420 full range, with Y = (306 R + 601 G + 117 B + 512) >> 10,
// U = 128 + ((512 B - 339 G - 173 R + 511) >> 10),
// V = 128 + ((512 R - 429 G - 83 B + 511) >> 10).
int FillYuvFullRange(LProgressSink& sink, const uint8_t colour[4], LImageBuffer& buffer);
