/*
 * Softens the edge of a matte by blurring its alpha while the colour is copied unchanged. Apply
 * tries the GPU when an image lives there and otherwise filters the rows, then the columns of that
 * result, both through FeatherLine. SetRadius has to come first, since the stored kernel is used
 * as it is unless the radius exceeds the picture's diagonal.
 */
#include "effects/kernels/AlphaFeather.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/kernels/IteratedBlur.h"
#include "frame/ImageBuffer.h"

namespace {

// Filters one line through the kernel, keeping 0 where the alpha was 0.
void FeatherLine(LGaussianBoxKernel& kernel, const uint8_t* line, uint8_t* output, int32_t length,
                 std::vector<uint8_t>& scratch) {
  // The blur goes to scratch first, so line and output may be one buffer, as in the column pass.
  scratch.resize(static_cast<size_t>(length) * 4);
  BlurRowBoxGaussian(kernel, line, scratch.data(), length);
  for (int32_t i = 0; i < length; ++i) output[4 * i + 3] = line[4 * i + 3] ? scratch[4 * i + 3] : 0;
}

}  // namespace

void LAlphaFeather::SetRadius(uint64_t newRadius) {
  radius = newRadius;
  if (newRadius) InitGaussianBoxKernel(kernel, static_cast<double>(newRadius), false);
}

void FeatherAlphaLine(LAlphaFeather& feather, const uint8_t* line, uint8_t* output, int32_t length) {
  if (length <= 0 || feather.radius == 0) {
    for (int32_t i = 0; i < length; ++i) output[4 * i + 3] = line[4 * i + 3];
    return;
  }
  std::vector<uint8_t> scratch;
  FeatherLine(feather.kernel, line, output, length, scratch);
}

int32_t LAlphaFeather::Apply(LProgressSink& progress, LImageBuffer& destination, const LImageBuffer& source) {
  if (!source.IsValid() || source.format != kPixelBgra32) return 2;
  if (destination.IsValid() &&
      (destination.format != kPixelBgra32 || destination.width != source.width || destination.height != source.height))
    return 2;
  // A GPU result of 2 falls through to the CPU path; any other result is final.
  if ((source.IsOnGpu() || destination.IsOnGpu()) && &destination != &source) {
    const int32_t r = BoxBlurImageGpuIterated(destination, source, radius);
    if (r != 2) return r;
  }
  const int32_t w = source.width, h = source.height;
  // A radius wider than the picture blurs no further; keeping it to the
  // diagonal bounds the kernel however large the asked radius.
  const uint64_t diagonal = static_cast<uint64_t>(std::ceil(std::hypot(double(w), double(h))));
  // The cap works on a copy, so the stored kernel still fits the stored radius. A 300 x 400
  // picture has a diagonal of 500, so a radius of 10000 is used as 500.
  LGaussianBoxKernel local = kernel;
  const uint64_t used = radius > diagonal ? diagonal : radius;
  if (used != radius) InitGaussianBoxKernel(local, static_cast<double>(used), false);
  LImageBuffer copy;
  const LImageBuffer* from = &source;
  // In place, the source is copied first: memcpy below needs separate rows, and a destination on
  // the GPU is allocated afresh before the source is read.
  if (&destination == &source) {
    if (!copy.CopyFrom(source)) return 2;
    from = &copy;
  }
  if (!const_cast<LImageBuffer*>(from)->EnsureCpuMemory()) return 2;
  const uint8_t* src = ImagePlane(*from, 0);
  if (!destination.IsValid() || destination.IsOnGpu()) destination.Allocate(LImageFormat(kPixelBgra32, w, h));
  uint8_t* dst = destination.GetBits();
  if (!src || !dst) return 2;
  std::vector<uint8_t> scratch, column;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = src + y * from->stride0;
    uint8_t* out = dst + y * destination.stride0;
    // Copies whole pixels, so colour is settled here and the passes replace alpha alone; a radius
    // of 0 ends as a plain copy.
    std::memcpy(out, in, static_cast<size_t>(w) * 4);
    if (used) FeatherLine(local, in, out, w, scratch);
  }
  if (used) {
    column.resize(static_cast<size_t>(h) * 4);
    // Alpha that was 0 is still 0 after the row pass, so the same test in FeatherLine protects it
    // again here.
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t y = 0; y < h; ++y) std::memcpy(&column[4 * y], dst + y * destination.stride0 + 4 * x, 4);
      FeatherLine(local, column.data(), column.data(), h, scratch);
      for (int32_t y = 0; y < h; ++y) dst[y * destination.stride0 + 4 * x + 3] = column[4 * y + 3];
    }
  }
  progress.SetProgress(1.0);
  return 0;
}
