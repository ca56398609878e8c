/*
 * Keeps one shader record for each kernel pass and runs the passes with a small block of float
 * constants. A kernel fetches its record through an accessor and hands it to one of the try
 * functions, which test the device and the inputs, pack the constants and call the matching shader
 * runner. The accessors return references to the records themselves, so all callers of a pass
 * share one record.
 */
#include "effects/kernels/KernelGpuPasses.h"

#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "gpu/GpuShaderPasses.h"

namespace {

// Ids of the compiled programs; the CPU device has a kernel for each.
LGpuShaderRef g_hueMix = {2300, 0, -1, 0, 0, -1};
LGpuShaderRef g_toneCurve = {2301, 0, -1, 722, 721, -1};  // NV12 chroma copied
LGpuShaderRef g_edges = {2302, 0, -1, 0, 0, -1};
LGpuShaderRef g_vignette = {2303, 0, -1, 0, 0, -1};
LGpuShaderRef g_fisheye = {2304, 0, -1, 0, 0, -1};
// The order matters: the blur code takes a first index and the one after it as a pair, so entries
// 0 and 1 belong together, as do 2 and 3.
LGpuShaderRef g_blurs[4] = {{2305, 0, -1, 0, 0, -1}, {2306, 0, -1, 0, 0, -1}, {2307, 0, -1, 0, 0, -1},
                            {2308, 0, -1, 0, 0, -1}};
LGpuShaderRef g_view360 = {2309, 0, -1, 0, 0, -1};
LGpuShaderRef g_placement = {2343, 0, -1, 0, 0, -1};
LGpuShaderRef g_glitchRows = {2310, 0, -1, 0, 0, -1};
LGpuShaderRef g_glitchShift = {2311, 0, -1, 0, 0, -1};

// No constants counts as success and leaves the block empty, which the callers turn into a null
// block. More than 128 floats, or 512 bytes, fails instead of being cut short.
bool Constants(const float* floats, int32_t count, LGpuConstants& block) {
  if (!floats || count <= 0) return true;
  return count <= 128 && block.Append(floats, static_cast<uint64_t>(count) * 4);
}

}  // namespace

LGpuShaderRef& HueMixShader() { return g_hueMix; }
LGpuShaderRef& ToneCurveShader() { return g_toneCurve; }
LGpuShaderRef& EdgeShader() { return g_edges; }
LGpuShaderRef& VignetteShader() { return g_vignette; }
LGpuShaderRef& FisheyeShader() { return g_fisheye; }
// The mask keeps any index inside the four entries, so 4 wraps to 0.
LGpuShaderRef& IteratedBlurShader(int32_t which) { return g_blurs[which & 3]; }
LGpuShaderRef& View360Shader() { return g_view360; }
LGpuShaderRef& PlacementShader() { return g_placement; }
LGpuShaderRef& GlitchRowShader() { return g_glitchRows; }
LGpuShaderRef& GlitchShiftShader() { return g_glitchShift; }

bool TryKernelPassInPlace(LGpuShaderRef& shader, const float* floats, int32_t count, LImageBuffer& image) {
  if (!IsGpuUsable() || !image.IsValid()) return false;
  LGpuConstants block;
  if (!Constants(floats, count, block)) return false;
  return RunGpuShaderInPlace(shader, block.length ? &block : nullptr, image);
}

bool TryKernelPass(LGpuShaderRef& shader, const float* floats, int32_t count, LImageBuffer& destination,
                   const LImageBuffer& source, const LImageBuffer& templateImage) {
  if (!IsGpuUsable() || !source.IsValid()) return false;
  LGpuConstants block;
  if (!Constants(floats, count, block)) return false;
  return RunGpuShader(shader, block.length ? &block : nullptr, destination, source, templateImage);
}

bool TryKernelPass2(LGpuShaderRef& shader, const float* floats, int32_t count, LImageBuffer& destination,
                    const LImageBuffer& first, const LImageBuffer& second, const LImageBuffer& templateImage) {
  // Both inputs are tested up front, so a missing second image sends the kernel to its CPU form.
  if (!IsGpuUsable() || !first.IsValid() || !second.IsValid()) return false;
  LGpuConstants block;
  if (!Constants(floats, count, block)) return false;
  return RunGpuShader2Const(shader, block.length ? &block : nullptr, destination, first, second, templateImage);
}
