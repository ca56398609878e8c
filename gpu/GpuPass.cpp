/*
 * Draws one quad with a record's shader into a target texture. RunGpuPass checks the arguments,
 * formats and device, copies the constants, transforms the corners and then runs the pass. An NV12
 * target takes a second step on its chroma view, with the record's secondary shader or, without
 * one, a neutral clear. The pass points at the caller's views and at local arrays, so these must
 * stay alive until the last RunPass returns.
 */
#include "gpu/GpuPass.h"

#include <cmath>

#include "frame/ImageBuffer.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuShaders.h"
#include "gpu/GpuTexture.h"

const LGpuQuadVertex kFullTargetQuad[4] = {
    {-1, 1, 0, 1, 0, 0}, {-1, -1, 0, 1, 0, 1}, {1, 1, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1}};

// Each corner indexes both rectangles: positions {-1, 1, 1, -1} with texture {0, 0, 1, 1} give
// exactly kFullTargetQuad.
void BuildQuadVertices(const double t[4], const double p[4], LGpuQuadVertex out[4]) {
  const int corners[4][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}};  // (left|right, top|bottom)
  for (int k = 0; k < 4; ++k)
    out[k] = {float(p[corners[k][0]]), float(p[corners[k][1]]), 0, 1, float(t[corners[k][0]]), float(t[corners[k][1]])};
}

// Translation sits in m[12] to m[14]: with 0.5 in m[12] of an identity matrix, corner x -1 becomes
// -0.5. On false, out may be partly written.
bool TransformQuad(const LGpuQuadVertex quad[4], const float* m, LGpuPassVertex out[4]) {
  for (int k = 0; k < 4; ++k) {
    const LGpuQuadVertex& q = quad[k];
    LGpuPassVertex& v = out[k];
    v = {q.x, q.y, q.z, q.w, q.u, q.v, {1, 1, 1, 1}};
    if (m) {
      v.x = q.x * m[0] + q.y * m[4] + q.z * m[8] + q.w * m[12];
      v.y = q.x * m[1] + q.y * m[5] + q.z * m[9] + q.w * m[13];
      v.z = q.x * m[2] + q.y * m[6] + q.z * m[10] + q.w * m[14];
      v.w = q.x * m[3] + q.y * m[7] + q.z * m[11] + q.w * m[15];
    }
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w) ||
        !std::isfinite(v.u) || !std::isfinite(v.v))
      return false;
  }
  return true;
}

LGpuPass MakeGpuPass(uint32_t shader, const LGpuPassView* views, int32_t viewCount, LGpuPassView target,
                     int32_t width, int32_t height, const LGpuPassVertex* vertices, int32_t vertexCount) {
  LGpuPass pass;
  pass.shader = shader;
  pass.views = views;
  pass.viewCount = viewCount;
  pass.target = target;
  pass.viewportWidth = width;
  pass.viewportHeight = height;
  pass.vertices = vertices;
  pass.vertexCount = vertexCount;
  return pass;
}

bool RunGpuPass(LGpuDevice** slot, LGpuShaderRef& record, LGpuTexture* target, const LImageFormat& templ,
                const LGpuPassView* views, int32_t viewCount, const LGpuConstants* constants,
                const LGpuQuadVertex* quad, const float* matrix) {
  if (!target || viewCount < 0 || viewCount > kGpuPassRegisters || (viewCount && !views)) return false;
  if (templ.width <= 0 || templ.height <= 0) return false;
  bool nv12 = templ.format == kPixelNv12;
  if (templ.format != kPixelBgra32 && templ.format != kPixelBgrx32 && !(nv12 && g_gpuCapabilities.sharedNv12))
    return false;
  uint64_t handle = target->GetTexture();
  LGpuDevice* device = GetGpuDevice(slot);
  // Handles belong to one device, so a target owned by another device is refused.
  if (!handle || !device || !device->HasDevice() || target->owner != device) return false;
  uint32_t primary = GetRecordShader(slot, record);
  if (!primary) return false;
  uint32_t secondary = nv12 ? GetRecordShader(slot, record, true) : 0;
  // The constant block goes through the 512-byte dynamic buffer.
  uint8_t block[512];
  if (constants && !WriteDynamicBuffer(block, sizeof block, constants->data, constants->length)) return false;
  LGpuPassVertex corners[4];
  if (!TransformQuad(quad ? quad : kFullTargetQuad, matrix, corners)) return false;

  LGpuPass pass = MakeGpuPass(primary, views, viewCount, {handle, nv12 ? 61u : templ.format == kPixelBgrx32 ? 88u : 87u},
                              templ.width, templ.height, corners, 4);
  pass.constants = constants ? block : nullptr;
  pass.constantBytes = constants ? static_cast<uint32_t>(constants->length) : 0;
  // Held to the end of the function, so the luma and chroma steps run under the same use of the
  // device.
  LGpuUse use(device);
  if (!device->Backend()->RunPass(pass)) return false;
  if (!nv12) return true;
  pass.target = {handle, 49};
  // Odd sides round up: a 5 x 3 image has a 3 x 2 chroma plane.
  pass.viewportWidth = (templ.width + 1) / 2;
  pass.viewportHeight = (templ.height + 1) / 2;
  if (secondary) {
    pass.shader = secondary;
    return device->Backend()->RunPass(pass);
  }
  // A chroma value of 0.5 means no colour, so the result is a grey picture from the luma alone.
  const float neutral[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  return device->Backend()->ClearView(pass.target, neutral);
}
