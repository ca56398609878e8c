// Compute passes over float buffers: the dispatch core, passes on buffers'
// structured forms, the causal-mask pass and the two-step embedding pass.
// Compute shaders run on feature level 11 devices only.
#pragma once

#include <cstdint>

#include "gpu/GpuConstants.h"

class LGpuBuffer;
class LGpuDevice;

// views: float textures read from t0; unordered: written from u0; groups:
// x, y, z thread-group counts; constants: 1 to 512 bytes at b0, or null.
bool RunGpuComputeShader(LGpuDevice** slot, LGpuComputeShaderRef& record, const uint64_t* views,
                         int32_t viewCount, const uint32_t groups[3], const uint64_t* unordered,
                         int32_t unorderedCount, const LGpuConstants* constants);
// On the float slot, with the inputs' and outputs' structured forms.
bool RunGpuComputeOnBuffers(LGpuComputeShaderRef& record, const uint32_t groups[3], const LGpuConstants* constants,
                            LGpuBuffer* const* inputs, int32_t inputCount, LGpuBuffer* const* outputs,
                            int32_t outputCount);
// Writes the most negative float above the diagonal of every head's
// length x length block; the block holds head count, context length,
// context size and mask flag (32-bit each). Groups are of 16 x 16 threads.
bool RunGpuQkPass(LGpuDevice** slot, const uint32_t groups[3], uint64_t unordered, const LGpuConstants& constants);
bool RunGpuQkPassOnBuffer(const uint32_t groups[3], const LGpuConstants& constants, LGpuBuffer& output);
// Two dispatches over the same bindings (groups of 256 threads): output 0
// gets the transpose of input 0 (rows a, columns b), then output 1 gets
// output 0 + input 1 over n elements; the block holds a, b and n.
bool RunGpuDoubleDispatch(LGpuDevice** slot, const uint64_t views[2], const uint32_t first[3],
                          const uint32_t second[3], const uint64_t unordered[2], const LGpuConstants& constants);
bool RunGpuEmbeddingPass(const uint32_t first[3], const uint32_t second[3], const LGpuConstants& constants,
                         LGpuBuffer* const inputs[2], LGpuBuffer* const outputs[2]);
