// Row access for the transition kernels: the first row and the stride of
// plane 0 of a buffer in CPU memory (reading a lazy or GPU source
// materialises its pixels, which leaves the image it describes unchanged).
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"

class LConstRows {
 public:
  explicit LConstRows(const LImageBuffer& b) {
    if (const_cast<LImageBuffer&>(b).EnsureCpuMemory()) {
      base_ = ImagePlane(b, 0);
      stride_ = static_cast<int64_t>(b.stride0);
    }
  }
  explicit operator bool() const { return base_ != nullptr; }
  const uint8_t* Row(int64_t y) const { return base_ + y * stride_; }

 private:
  const uint8_t* base_ = nullptr;
  int64_t stride_ = 0;
};

class LRows {
 public:
  explicit LRows(LImageBuffer& b) {
    if (b.EnsureCpuMemory()) {
      base_ = b.GetBits();
      stride_ = static_cast<int64_t>(b.stride0);
    }
  }
  explicit operator bool() const { return base_ != nullptr; }
  uint8_t* Row(int64_t y) const { return base_ + y * stride_; }

 private:
  uint8_t* base_ = nullptr;
  int64_t stride_ = 0;
};
