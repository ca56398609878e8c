/*
 * Blurs an image on the GPU by running pairs of shader passes with shrinking radii. RunPairs gets
 * the radii from IteratedBlurPairRadii, and each pair goes through a temporary image into the
 * destination, which then feeds the next pair. The two public functions differ in their shader
 * pair and in whether a cancel is asked for.
 */
#include "effects/kernels/IteratedBlur.h"

#include <cmath>
#include <cstring>

#include "base/threads/ProgressSink.h"
#include "effects/kernels/KernelGpuPasses.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"

namespace {

bool BgraSource(const LImageBuffer& source) { return source.IsValid() && source.format == kPixelBgra32; }

// One pass with the block (W, H, radius, 0).
bool Pass(int32_t shader, const LImageBuffer& like, LImageBuffer& to, const LImageBuffer& from, float r) {
  float block[4] = {0, 0, r, 0};
  const int32_t size[2] = {like.width, like.height};
  // The sizes are copied bit for bit, so these two slots hold integers inside a float block; a
  // plain assignment would convert them.
  std::memcpy(&block[0], &size[0], 4);
  std::memcpy(&block[1], &size[1], 4);
  return TryKernelPass(IteratedBlurShader(shader), block, 4, to, from, like);
}

// The pairs of one blur; cancel may be null (no test).
int32_t RunPairs(int32_t firstShader, LProgressSink* cancel, LImageBuffer& destination, const LImageBuffer& source,
                 double radius) {
  // Without a usable device even the plain copy is left to the CPU form.
  if (!IsGpuUsable() || &destination == &source) return 2;
  float radii[kMostBlurPairs];
  const int32_t pairs = IteratedBlurPairRadii(radius, radii);
  if (pairs == 0) return destination.CopyFrom(source) ? 0 : 2;
  LImageBuffer temporary;
  for (int32_t i = 0; i < pairs; ++i) {
    if (i > 0 && cancel && cancel->IsCancelled()) return 1;
    // Only the first pair reads the source. Later pairs read the destination, which is free to be
    // overwritten once the temporary holds the first pass.
    const LImageBuffer& from = i == 0 ? source : destination;
    if (!Pass(firstShader, source, temporary, from, radii[i])) return 2;
    if (!Pass(firstShader + 1, source, destination, temporary, radii[i])) return 2;
  }
  return 0;
}

}  // namespace

int32_t IteratedBlurPairRadii(double radius, float radii[kMostBlurPairs]) {
  if (!std::isfinite(radius)) return 0;
  float r = static_cast<float>(std::fabs(radius));
  if (r < 1) return 0;
  int32_t n = 0;
  radii[n++] = r;
  // Radius 100 gives 100, 25 and 6.25, and stops before 1.5625. Radius 10 gives just 10, since 2.5
  // is below 4.
  for (r *= 0.25f; r >= 4 && n < kMostBlurPairs; r *= 0.25f) radii[n++] = r;
  return n;
}

int32_t BlurImageGpuIterated(LProgressSink& progress, LImageBuffer& destination, const LImageBuffer& source,
                             float radius) {
  if (!BgraSource(source) || !std::isfinite(radius)) return 2;
  return RunPairs(0, &progress, destination, source, radius);
}

int32_t BoxBlurImageGpuIterated(LImageBuffer& destination, const LImageBuffer& source, uint64_t radius) {
  if (!BgraSource(source)) return 2;
  // Shaders 2 and 3 form the box pair. With no sink there is no cancel test, so the result is
  // never 1.
  return RunPairs(2, nullptr, destination, source, static_cast<double>(radius));
}
