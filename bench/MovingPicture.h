// The encoder benchmarks' test picture: an I420 gradient that moves with
// the frame index, so every frame differs and encoders cannot skip work.
#pragma once

#include <cstdint>

#include "frame/VideoFrame.h"

inline void FillMovingPicture(LVideoFrame* frame, int32_t width, int32_t height, int32_t index, int64_t timeMs) {
  frame->Prepare(LImageFormat(kPixelI420, width, height), timeMs, true);
  LImageBuffer& b = frame->buffer;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c)
      b.GetBits()[r * b.stride0 + c] = static_cast<uint8_t>(16 + ((r * 3 + c + 5 * index) & 127));
  for (int32_t r = 0; r < height / 2; ++r)
    for (int32_t c = 0; c < width / 2; ++c) {
      b.GetPlane1Bits()[r * b.stride1 + c] = static_cast<uint8_t>(96 + ((c + index) & 63));
      b.GetPlane2Bits()[r * b.stride2 + c] = static_cast<uint8_t>(160 - (r & 63));
    }
}
