// Pixel passes over float buffers for neural-network work: a record's shader
// draws into the output buffer's texture form with other buffers as point-
// sampled inputs. All run on the float slot's device while float use is on.
#pragma once

#include <cstdint>

#include "gpu/GpuConstants.h"
#include "platform/GpuBackend.h"

class LGpuBuffer;

// The input views of buffers in register order; an invalid buffer binds as
// an empty register. False when a valid buffer's texture form cannot be had.
bool GpuBufferViews(LGpuBuffer* const* buffers, int32_t count, LGpuPassView* views);
// views: up to 8 texture-form views; constants: copied to b0 or null.
bool RunGpuBufferPass(LGpuShaderRef& record, LGpuBuffer& output, const LGpuPassView* views, int32_t count,
                      const LGpuConstants* constants);
bool RunGpuBufferPass1(LGpuShaderRef& record, LGpuBuffer& output, LGpuBuffer& input);
// input 1 x input 2.
bool RunGpuBufferMultiply(LGpuBuffer& output, LGpuBuffer& input1, LGpuBuffer& input2);
// (input - mean) / sqrt(variance) x weight + bias, mean and variance at
// element 0 (a variance of 0 divides by 1).
bool RunGpuBufferNorm(LGpuBuffer& output, LGpuBuffer& input, LGpuBuffer& mean, LGpuBuffer& variance,
                      LGpuBuffer& weight, LGpuBuffer& bias);
bool RunGpuBufferPass2(LGpuShaderRef& record, const LGpuConstants* constants, LGpuBuffer& output,
                       LGpuBuffer& input1, LGpuBuffer& input2);
bool RunGpuBufferPass3(LGpuShaderRef& record, const LGpuConstants* constants, LGpuBuffer& output,
                       LGpuBuffer& input1, LGpuBuffer& input2, LGpuBuffer& input3);
// Per-channel normalisation; the block starts with the output's shape and
// the shape of the per-channel arrays (AppendBufferShape).
bool RunGpuBatchNorm(const LGpuConstants& constants, LGpuBuffer& output, LGpuBuffer& input, LGpuBuffer& mean,
                     LGpuBuffer& variance, LGpuBuffer& scale, LGpuBuffer& bias);
