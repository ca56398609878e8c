/*
 * Runs convolution and dense layers as compute passes over float buffers. Each forward call checks
 * its sizes, sizes the output, packs the parameters into a constant block in a fixed order and
 * dispatches groups of threads, then runs the activation as a separate pass. The caller must fill
 * the input, weights, bias and dimension fields beforehand, and a false result can leave the
 * output partly computed.
 */
#include "gpu/NnLayerPasses.h"

#include <cstring>

#include "gpu/GpuCapabilities.h"
#include "gpu/GpuCompute.h"
#include "gpu/GpuConstants.h"
#include "gpu/GpuDevice.h"

namespace {

LGpuComputeShaderRef g_accumulate = {-1, 620};
LGpuComputeShaderRef g_bias = {-1, 621};
LGpuComputeShaderRef g_activation = {-1, 622};
LGpuComputeShaderRef g_dense = {-1, 623};

void Put(LGpuConstants& block, uint32_t value) { block.Append(&value, 4); }
void PutFloat(LGpuConstants& block, float value) { block.Append(&value, 4); }

// Groups of 256 threads covering n elements; false when n is too large for
// one dispatch.
bool GroupsFor(uint64_t n, uint32_t groups[3]) {
  // Rounds up so a partial group still runs: 256 elements need 1 group, 257 need 2.
  uint64_t g = (n + 255) / 256;
  if (n == 0 || g > 65535u * 65535u) return false;
  groups[0] = static_cast<uint32_t>(g);
  groups[1] = groups[2] = 1;
  return true;
}

// The pass writes to a separate buffer that replaces the output only on success, so a failed
// activation leaves the unactivated values in place.
bool Activate(LGpuBuffer& output, uint64_t count, LNnActivation activation) {
  LGpuBuffer result;
  uint32_t groups[3];
  if (!GroupsFor(count, groups) || !result.Allocate(nullptr, count, true)) return false;
  LGpuConstants block;
  Put(block, static_cast<uint32_t>(count));
  Put(block, static_cast<uint32_t>(activation));
  LGpuBuffer* in[] = {&output};
  LGpuBuffer* out[] = {&result};
  if (!RunGpuComputeOnBuffers(g_activation, groups, &block, in, 1, out, 1)) return false;
  output.MoveFrom(result);
  return true;
}

}  // namespace

// Padding counts on both sides: length 10, kernel 3, stride 2 and padding 1 give a span of 12 and
// (12 - 3) / 2 + 1 = 5 outputs. The overflow checks come before the division, and a kernel longer
// than the span is refused.
bool Conv1dOutputLength(int64_t length, int64_t kernel, int64_t stride, int64_t padding, int64_t* outputLength) {
  if (stride <= 0 || length < 0 || kernel < 1 || padding < 0) return false;
  int64_t span;
  if (__builtin_mul_overflow(padding, 2, &span) || __builtin_add_overflow(span, length, &span)) return false;
  if (span < kernel) return false;
  *outputLength = (span - kernel) / stride + 1;
  return true;
}

int32_t NnChannelGroup() {
  // The probe has to come before the capability flag is read.
  ProbeGpuDevices();
  return g_gpuCapabilities.level11 ? 16 : 2;
}

bool LNnConv1dLayer::ConvolveGpu() {
  passes = 0;
  int64_t T;
  if (!Conv1dOutputLength(length, kernel, stride, padding, &T) || channels <= 0) return false;
  // Every size the passes use fits their 32-bit constants and one buffer.
  uint64_t n;
  if (__builtin_mul_overflow(uint64_t(channels), uint64_t(T), &n) || n > UINT32_MAX || length > UINT32_MAX ||
      kernel > UINT32_MAX || stride > UINT32_MAX || padding > INT32_MAX)
    return false;
  // The element count is limited to the area of a square texture with the device's float texture
  // side.
  const uint64_t side = static_cast<uint64_t>(FloatTextureSide());
  if (n > side * side) return false;
  outputCount = n;
  uint32_t groups[3];
  LGpuBuffer scratch;
  if (!GroupsFor(n, groups) || !scratch.Allocate(nullptr, n, true) || !scratch.Fill(0.0f) ||
      !output.Allocate(nullptr, n, true))
    return false;
  LGpuConstants geometry;
  const int32_t group = NnChannelGroup();
  Put(geometry, uint32_t(length));
  Put(geometry, uint32_t(kernel));
  Put(geometry, uint32_t(stride));
  Put(geometry, uint32_t(padding));
  Put(geometry, uint32_t(channels));
  Put(geometry, uint32_t(T));
  PutFloat(geometry, 1.0f / static_cast<float>(T));
  Put(geometry, uint32_t(group));
  // The first pass reads the zeroed scratch and writes the output; each
  // later one reads what the previous wrote and writes the other.
  LGpuBuffer* from = &scratch;
  LGpuBuffer* to = &output;
  // One pass per group and tap: 20 channels in groups of 16 with kernel 3 take 2 x 3 = 6 passes.
  for (int64_t v = 0; v < channels; v += group)
    for (int64_t i = 0; i < kernel; ++i) {
      // Each pass starts from a copy of the shared geometry, so its own four values always follow
      // the same eight.
      LGpuConstants block = geometry;
      Put(block, uint32_t(v));
      // The tap's offset is negative inside the left padding and is passed as its 32-bit pattern:
      // tap 0 with padding 1 goes in as 0xFFFFFFFF.
      Put(block, static_cast<uint32_t>(static_cast<int32_t>(i - padding)));
      // Index of this tap's weight for the group's first channel: channel 16, kernel 3, tap 2
      // gives 50.
      Put(block, uint32_t(v * kernel + i));
      Put(block, 0);
      LGpuBuffer* in[] = {from, &input, &weights};
      LGpuBuffer* out[] = {to};
      if (!RunGpuComputeOnBuffers(g_accumulate, groups, &block, in, 3, out, 1)) return false;
      ++passes;
      LGpuBuffer* t = from;
      from = to;
      to = t;
    }
  LGpuBuffer biased;
  if (!biased.Allocate(nullptr, n, true)) return false;
  // After the last swap, from is the buffer just written: the scratch after an even number of
  // passes, the output after an odd one. The bias pass therefore works for both.
  LGpuBuffer* in[] = {from, &bias};
  LGpuBuffer* out[] = {&biased};
  if (!RunGpuComputeOnBuffers(g_bias, groups, &geometry, in, 2, out, 1)) return false;
  output.MoveFrom(biased);
  return true;
}

bool LNnConv1dLayer::ForwardGpu() {
  if (stride == 0) return false;
  return ConvolveGpu() && Activate(output, outputCount, activation);
}

bool LNnDenseLayer::MultiplyGpu() {
  // The input must be whole rows of inputFeatures values and the weights exactly one value per
  // output and input pair; 512 values with 128 features make 4 rows.
  if (outputFeatures <= 0 || inputFeatures <= 0 || inputCount % uint64_t(inputFeatures) != 0 ||
      weightCount != uint64_t(outputFeatures) * uint64_t(inputFeatures))
    return false;
  const uint64_t rows = inputCount / uint64_t(inputFeatures);
  uint64_t n;
  if (__builtin_mul_overflow(rows, uint64_t(outputFeatures), &n) || n > UINT32_MAX || rows > UINT32_MAX) return false;
  const uint64_t side = static_cast<uint64_t>(FloatTextureSide());
  uint32_t groups[3];
  if (n > side * side || !GroupsFor(n, groups) || !output.Allocate(nullptr, n, true)) return false;
  outputCount = n;
  LGpuConstants block;
  Put(block, uint32_t(outputFeatures));
  Put(block, uint32_t(inputFeatures));
  Put(block, uint32_t(rows));
  LGpuBuffer* in[] = {&input, &weights, &bias};
  LGpuBuffer* out[] = {&output};
  return RunGpuComputeOnBuffers(g_dense, groups, &block, in, 3, out, 1);
}

bool LNnDenseLayer::ForwardGpu() { return MultiplyGpu() && Activate(output, outputCount, activation); }
