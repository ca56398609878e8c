/*
 * Draws a shader over a whole float buffer with other float buffers as its inputs, and packs the
 * shape constants such shaders read. The fixed-input entry points go through RunOn, which turns
 * the inputs into views with GpuBufferViews and passes them to RunGpuBufferPass. Form conversions
 * come first, the device is held only for the draw itself, and a failing step returns false before
 * any later one runs.
 */
#include "gpu/GpuBufferPasses.h"

#include "gpu/GpuBuffer.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuPass.h"
#include "gpu/GpuShaders.h"

namespace {

LGpuShaderRef g_multiply = {2029, 0, -1, 0, 0, -1};
LGpuShaderRef g_norm = {2167, 2168, -1, 0, 0, -1};
LGpuShaderRef g_batchNorm = {2111, 2112, -1, 0, 0, -1};

}  // namespace

int32_t LGpuConstants::AppendBufferShape(const LGpuBuffer& buffer) {
  // The count is stored as a 32-bit integer below, so a larger one is refused instead of wrapping.
  // A valid buffer also has a nonzero count, which keeps 1 / count finite.
  if (!buffer.IsValid() || buffer.width <= 0 || buffer.height <= 0 || buffer.count > INT32_MAX) return -1;
  // Checked once for both appends (12 + 20 bytes), so the integers can't go in without the floats.
  // A length of 480 is the last that fits.
  if (length + 32 > sizeof data) return -1;
  // Relies on length being a multiple of 4: after one shape record it is 32, so the next record
  // starts at position 8.
  int32_t at = static_cast<int32_t>(length / 4);
  int32_t ints[3] = {buffer.width, buffer.height, static_cast<int32_t>(buffer.count)};
  float floats[5] = {1.0f / static_cast<float>(buffer.count), float(buffer.width), float(buffer.height),
                     1.0f / float(buffer.width), 1.0f / float(buffer.height)};
  Append(ints, sizeof ints);
  Append(floats, sizeof floats);
  return at;
}

bool GpuBufferViews(LGpuBuffer* const* buffers, int32_t count, LGpuPassView* views) {
  for (int32_t i = 0; i < count; ++i) {
    // Set before the validity test, so a skipped buffer leaves an empty view in its place and
    // later inputs keep their registers. 41 is DXGI's R32_FLOAT.
    views[i] = {0, 41};
    LGpuBuffer* b = buffers[i];
    if (!b || !b->IsValid()) continue;
    if (!b->ConvertToTexture()) return false;
    views[i].texture = b->texture;
  }
  return true;
}

bool RunGpuBufferPass(LGpuShaderRef& record, LGpuBuffer& output, const LGpuPassView* views, int32_t count,
                      const LGpuConstants* constants) {
  if (!IsFloatGpuUsable() || count < 0 || count > kGpuPassRegisters || (count && !views)) return false;
  LGpuDevice** slot = GetFloatGpuDevice();
  LGpuDevice* device = GetGpuDevice(slot);
  if (!device || !device->HasDevice()) return false;
  // The output must already have its size, as the pass does not allocate it. Conversion has to
  // come before output.texture is read below, since a buffer in structured form has no texture
  // handle to draw into.
  if (!output.IsValid() || !output.ConvertToTexture()) return false;
  uint32_t shader = GetRecordShader(slot, record);
  if (!shader) return false;
  uint8_t block[512];
  // A block with nothing appended has length 0, which WriteDynamicBuffer refuses, so the pass
  // fails; a pass without constants takes null.
  if (constants && !WriteDynamicBuffer(block, sizeof block, constants->data, constants->length)) return false;
  LGpuPassVertex corners[4];
  TransformQuad(kFullTargetQuad, nullptr, corners);
  LGpuPass pass = MakeGpuPass(shader, views, count, {output.texture, 41}, output.width, output.height, corners, 4);
  pass.constants = constants ? block : nullptr;
  pass.constantBytes = constants ? static_cast<uint32_t>(constants->length) : 0;
  // Each texel is a separate array element, and filtering would blend neighbouring ones.
  pass.pointSampling = true;
  LGpuUse use(device);
  return device->Backend()->RunPass(pass);
}

namespace {

bool RunOn(LGpuShaderRef& record, const LGpuConstants* constants, LGpuBuffer& output,
           std::initializer_list<LGpuBuffer*> inputs, bool needsSlot) {
  if (!IsFloatGpuUsable() || (needsSlot && !*GetFloatGpuDevice())) return false;
  LGpuPassView views[kGpuPassRegisters];
  int32_t count = static_cast<int32_t>(inputs.size());
  // Writes one view per input before RunGpuBufferPass checks the count, so a caller may list at
  // most kGpuPassRegisters buffers.
  if (!GpuBufferViews(inputs.begin(), count, views)) return false;
  return RunGpuBufferPass(record, output, views, count, constants);
}

}  // namespace

bool RunGpuBufferPass1(LGpuShaderRef& record, LGpuBuffer& output, LGpuBuffer& input) {
  return RunOn(record, nullptr, output, {&input}, false);
}

bool RunGpuBufferMultiply(LGpuBuffer& output, LGpuBuffer& input1, LGpuBuffer& input2) {
  return RunOn(g_multiply, nullptr, output, {&input1, &input2}, false);
}

bool RunGpuBufferNorm(LGpuBuffer& output, LGpuBuffer& input, LGpuBuffer& mean, LGpuBuffer& variance,
                      LGpuBuffer& weight, LGpuBuffer& bias) {
  // The list order is the register order: input in 0, mean in 1, variance in 2, weight in 3, bias
  // in 4.
  return RunOn(g_norm, nullptr, output, {&input, &mean, &variance, &weight, &bias}, false);
}

bool RunGpuBufferPass2(LGpuShaderRef& record, const LGpuConstants* constants, LGpuBuffer& output,
                       LGpuBuffer& input1, LGpuBuffer& input2) {
  return RunOn(record, constants, output, {&input1, &input2}, true);
}

bool RunGpuBufferPass3(LGpuShaderRef& record, const LGpuConstants* constants, LGpuBuffer& output,
                       LGpuBuffer& input1, LGpuBuffer& input2, LGpuBuffer& input3) {
  return RunOn(record, constants, output, {&input1, &input2, &input3}, true);
}

bool RunGpuBatchNorm(const LGpuConstants& constants, LGpuBuffer& output, LGpuBuffer& input, LGpuBuffer& mean,
                     LGpuBuffer& variance, LGpuBuffer& scale, LGpuBuffer& bias) {
  return RunOn(g_batchNorm, &constants, output, {&input, &mean, &variance, &scale, &bias}, true);
}
