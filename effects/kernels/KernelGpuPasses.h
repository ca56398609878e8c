// The GPU forms of the pixel kernels: one shader record per pass and the two
// ways the kernels run them (in place, or from a source into a destination
// shaped like a template). Every try answers false when the GPU is not
// usable or the device has no program for the shader, and the kernel then
// takes its CPU form.
#pragma once

#include <cstdint>

struct LImageBuffer;
struct LGpuShaderRef;

// Shader records of the kernels, named by what the pass computes.
LGpuShaderRef& HueMixShader();
LGpuShaderRef& ToneCurveShader();
LGpuShaderRef& EdgeShader();
LGpuShaderRef& VignetteShader();
LGpuShaderRef& FisheyeShader();
LGpuShaderRef& IteratedBlurShader(int32_t which);  // 0, 1: frame blur pair; 2, 3: box pair
LGpuShaderRef& View360Shader();
LGpuShaderRef& PlacementShader();
LGpuShaderRef& GlitchRowShader();
LGpuShaderRef& GlitchShiftShader();

// floats: count constants for b0 (at most 128), or null.
bool TryKernelPassInPlace(LGpuShaderRef& shader, const float* floats, int32_t count, LImageBuffer& image);
bool TryKernelPass(LGpuShaderRef& shader, const float* floats, int32_t count, LImageBuffer& destination,
                   const LImageBuffer& source, const LImageBuffer& templateImage);
bool TryKernelPass2(LGpuShaderRef& shader, const float* floats, int32_t count, LImageBuffer& destination,
                    const LImageBuffer& first, const LImageBuffer& second, const LImageBuffer& templateImage);
