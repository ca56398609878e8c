/*
 * Draws one image over another as a single blended quad on one GPU device. The source is converted
 * or copied if necessary, the destination is made BGRA32 and moved to the device, and its texture
 * becomes the render target with the source as the only input. The checks come before RunPass, so
 * an earlier failure draws nothing.
 */
#include "gpu/GpuBlendImage.h"

#include "frame/ImageBuffer.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuInputBinding.h"
#include "gpu/GpuPass.h"
#include "gpu/GpuShaders.h"
#include "gpu/GpuTexture.h"
#include "gpu/GpuTextureUpload.h"

namespace {
LGpuShaderRef g_sample = {720, 719, -1, 0, 0, -1};
}

bool BlendImageGpu(LImageBuffer& destination, const LImageBuffer& source, const double textureRect[4],
                   const double positionRect[4]) {
  ProbeGpuDevices();
  if (!g_gpuCapabilities.usable || !destination.IsValid() || !source.IsValid() || !textureRect || !positionRect)
    return false;
  // The source is read from a copy when it is the destination itself.
  LImageBuffer converted;
  const LImageBuffer* from = &source;
  if (source.format != kPixelBgra32 || source.store == destination.store) {
    converted.Set(kPixelBgra32, source.width, source.height);
    if (!converted.ConvertFrom(source)) return false;
    from = &converted;
  }
  if (destination.format != kPixelBgra32) {
    // Replaces the caller's pixels, so the destination stays BGRA32 even if a later step fails.
    LImageBuffer bgra;
    bgra.Set(kPixelBgra32, destination.width, destination.height);
    if (!bgra.ConvertFrom(destination)) return false;
    destination.MoveFrom(bgra);
  }
  // The destination's own device comes first, then the source's, then the copy's.
  LGpuDevice* slot = GpuDeviceOfImage(destination);
  if (!slot) slot = GpuDeviceOfImage(source);
  if (!slot) slot = GpuDeviceOfImage(*from);
  LGpuDevice* device = GetGpuDevice(&slot);
  if (!device || !device->HasDevice() || !MoveImageToGpuDevice(destination, device)) return false;
  // The cast relies on MoveImageToGpuDevice having succeeded just above.
  uint64_t target = static_cast<LGpuTexture*>(destination.store)->GetTexture();
  LGpuInputBindings bindings;
  BindGpuInput(bindings.items[0], &slot, *from);
  uint32_t shader = GetRecordShader(&slot, g_sample);
  if (!target || bindings.items[0].viewCount != 1 || !shader) return false;
  LGpuQuadVertex quad[4];
  BuildQuadVertices(textureRect, positionRect, quad);
  LGpuPassVertex corners[4];
  if (!TransformQuad(quad, nullptr, corners)) return false;
  LGpuPass pass = MakeGpuPass(shader, bindings.items[0].views, 1, {target, 87}, destination.width,
                              destination.height, corners, 4);
  pass.blend = true;
  LGpuUse use(device);
  return device->Backend()->RunPass(pass);
}
