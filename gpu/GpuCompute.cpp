/*
 * Dispatches compute shaders on raw view handles or on float buffers. The buffer entry points test
 * the float device, collect structured handles with StructuredViews and end in
 * RunGpuComputeShader, which finds the shader and dispatches while holding the device. The
 * embedding route dispatches the same shader twice with the same bindings and constants, changing
 * only the group counts.
 */
#include "gpu/GpuCompute.h"

#include "gpu/GpuBuffer.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuShaders.h"

namespace {

LGpuComputeShaderRef g_qk = {-1, 604};
LGpuComputeShaderRef g_embedding = {-1, 610};

// The structured forms of the buffers; false for an invalid buffer.
bool StructuredViews(LGpuBuffer* const* buffers, int32_t count, uint64_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    // The handle is read only after conversion, because a buffer in texture form has none yet. An
    // invalid buffer fails the whole call here, where a pixel pass would bind an empty register.
    if (!buffers[i] || !buffers[i]->IsValid() || !buffers[i]->ConvertToStructured()) return false;
    out[i] = buffers[i]->structured;
  }
  return true;
}

}  // namespace

bool RunGpuComputeShader(LGpuDevice** slot, LGpuComputeShaderRef& record, const uint64_t* views,
                         int32_t viewCount, const uint32_t groups[3], const uint64_t* unordered,
                         int32_t unorderedCount, const LGpuConstants* constants) {
  // An empty slot is filled by this call, according to the calling thread's priority.
  LGpuDevice* device = GetGpuDevice(slot);
  if (!device || !device->HasDevice() || !groups || viewCount < 0 || unorderedCount < 0) return false;
  // The block's own buffer is exactly its length; an empty or oversized one
  // cannot be made.
  if (constants && (constants->length == 0 || constants->length > sizeof constants->data)) return false;
  uint32_t shader = GetComputeShader(record, slot);
  if (!shader) return false;
  LGpuDispatch d;
  d.shader = shader;
  d.views = views;
  d.viewCount = viewCount;
  d.unordered = unordered;
  d.unorderedCount = unorderedCount;
  for (int k = 0; k < 3; ++k) d.groups[k] = groups[k];
  // Points into the caller's block without copying it, as do the view arrays, so all of them must
  // stay alive until Dispatch returns.
  d.constants = constants ? constants->data : nullptr;
  d.constantBytes = constants ? static_cast<uint32_t>(constants->length) : 0;
  LGpuUse use(device);
  return device->Backend()->Dispatch(d);
}

bool RunGpuComputeOnBuffers(LGpuComputeShaderRef& record, const uint32_t groups[3], const LGpuConstants* constants,
                            LGpuBuffer* const* inputs, int32_t inputCount, LGpuBuffer* const* outputs,
                            int32_t outputCount) {
  // The upper limits protect the eight-element arrays below, which StructuredViews fills without a
  // bound of its own.
  if (!IsFloatGpuUsable() || inputCount < 0 || outputCount < 0 || inputCount > 8 || outputCount > 8) return false;
  uint64_t in[8], out[8];
  if (!StructuredViews(inputs, inputCount, in) || !StructuredViews(outputs, outputCount, out)) return false;
  return RunGpuComputeShader(GetFloatGpuDevice(), record, in, inputCount, groups, out, outputCount, constants);
}

bool RunGpuQkPass(LGpuDevice** slot, const uint32_t groups[3], uint64_t unordered, const LGpuConstants& constants) {
  // Taking the address of the by-value handle works because the dispatch has run to completion
  // before this function returns.
  return RunGpuComputeShader(slot, g_qk, nullptr, 0, groups, &unordered, 1, &constants);
}

bool RunGpuQkPassOnBuffer(const uint32_t groups[3], const LGpuConstants& constants, LGpuBuffer& output) {
  LGpuBuffer* outputs[] = {&output};
  // Null inputs are fine with a count of 0, as the loop that would read them never runs.
  return RunGpuComputeOnBuffers(g_qk, groups, &constants, nullptr, 0, outputs, 1);
}

// A failed first dispatch skips the second. If only the second fails, the result is false although
// the first has already run.
bool RunGpuDoubleDispatch(LGpuDevice** slot, const uint64_t views[2], const uint32_t first[3],
                          const uint32_t second[3], const uint64_t unordered[2], const LGpuConstants& constants) {
  // The second dispatch starts after the first has finished.
  return RunGpuComputeShader(slot, g_embedding, views, 2, first, unordered, 2, &constants) &&
         RunGpuComputeShader(slot, g_embedding, views, 2, second, unordered, 2, &constants);
}

bool RunGpuEmbeddingPass(const uint32_t first[3], const uint32_t second[3], const LGpuConstants& constants,
                         LGpuBuffer* const inputs[2], LGpuBuffer* const outputs[2]) {
  if (!IsFloatGpuUsable()) return false;
  uint64_t in[2], out[2];
  if (!StructuredViews(inputs, 2, in) || !StructuredViews(outputs, 2, out)) return false;
  return RunGpuDoubleDispatch(GetFloatGpuDevice(), in, first, second, out, constants);
}
