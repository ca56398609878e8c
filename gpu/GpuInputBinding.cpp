/*
 * Turns one source image into the texture views a shader pass reads. BindGpuInput finds the slot's
 * device and picks a binder by pixel format; the binder sets viewCount last, once its views are
 * complete, so a nonzero count marks a usable binding. Textures created on the way are kept in
 * stores until ReleaseGpuInput hands them back to the device. A binding has to be released before
 * it can take another image.
 */
#include "gpu/GpuInputBinding.h"

#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/PixelConversionTable.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuTexture.h"
#include "gpu/GpuTextureUpload.h"

namespace {

// The image's texture on the device: its own store when it is there, else a
// new one the binding holds.
LGpuTexture* TextureOn(LGpuInputBinding& b, LGpuDevice* device, const LImageBuffer& image) {
  // A texture borrowed from the image stays out of stores, so the release leaves it alone; the
  // image must therefore outlive the binding.
  if (image.IsOnGpu() && GpuDeviceOfImage(image) == device) return static_cast<LGpuTexture*>(image.store);
  b.stores[0] = CreateGpuTextureFromImage(device, image);
  return b.stores[0];
}

void BindPacked(LGpuInputBinding& b, LGpuDevice* device, const LImageBuffer& image) {
  LGpuTexture* t = TextureOn(b, device, image);
  uint64_t handle = t ? t->GetTexture() : 0;
  if (!handle) return;
  b.views[0] = {handle, t->textureFormat};
  b.viewCount = 1;
}

void BindNv12(LGpuInputBinding& b, LGpuDevice* device, const LImageBuffer& image) {
  LGpuTexture* t = TextureOn(b, device, image);
  uint64_t handle = t ? t->GetTexture() : 0;
  if (!handle) return;
  // Both views name the same texture: 61 reads its luma plane and 49 its interleaved chroma.
  b.views[0] = {handle, 61};
  b.views[1] = {handle, 49};
  b.viewCount = 2;
}

// CPU I420 only: three R8 textures from the planes at their pitches.
void BindI420(LGpuInputBinding& b, LGpuDevice* device, const LImageBuffer& image) {
  if (image.IsOnGpu()) return;
  int32_t widths[3] = {image.width, image.GetPlane1Width(), image.GetPlane2Width()};
  int32_t rows = static_cast<int32_t>(image.ChromaRows());
  int32_t heights[3] = {image.height, rows, rows};
  uint64_t strides[3] = {image.stride0, image.stride1, image.stride2};
  for (int k = 0; k < 3; ++k) {
    const uint8_t* plane = ImagePlane(image, k);
    // A pitch must cover a whole row and fit the 32-bit argument of CreateTexture.
    if (!plane || widths[k] <= 0 || heights[k] <= 0 || strides[k] < uint64_t(widths[k]) || strides[k] > UINT32_MAX)
      return;
    b.stores[k] = device->CreateTexture(61, widths[k], heights[k], plane, static_cast<uint32_t>(strides[k]));
    // Failing at a later plane leaves viewCount at 0 with earlier textures in stores; BindGpuInput
    // then releases them.
    if (!b.stores[k]) return;
    b.views[k] = {b.stores[k]->texture, 61};
  }
  b.viewCount = 3;
}

// Devices without NV12 textures read NV12 as I420 planes.
void BindNv12AsI420(LGpuInputBinding& b, LGpuDevice* device, const LImageBuffer& image) {
  LImageBuffer cpu;
  const LImageBuffer* from = &image;
  if (image.IsOnGpu()) {
    if (!DownloadGpuTexture(cpu, image)) return;
    from = &cpu;
  }
  PixelConverter convert = FindPixelConverter(kPixelNv12, kPixelI420);
  LImageBuffer planes;
  LImageFormat f;
  f.Set(kPixelI420, image.width, image.height);
  planes.Allocate(f);
  if (!convert || !planes.IsValid() || !ImagePlane(*from, 0) || !convert(planes, *from)) return;
  BindI420(b, device, planes);
}

}  // namespace

void BindGpuInput(LGpuInputBinding& binding, LGpuDevice** slot, const LImageBuffer& image) {
  if (binding.viewCount || !image.IsValid()) return;
  LGpuDevice* device = GetGpuDevice(slot);
  if (!device || !device->HasDevice()) return;
  binding.device = device;
  switch (image.format) {
    case kPixelBgra32: case kPixelBgrx32: BindPacked(binding, device, image); break;
    case kPixelI420: BindI420(binding, device, image); break;
    case kPixelNv12:
      if (g_gpuCapabilities.sharedNv12) BindNv12(binding, device, image);
      else BindNv12AsI420(binding, device, image);
      break;
    default: break;
  }
  if (!binding.viewCount) ReleaseGpuInput(binding);
}

void ReleaseGpuInput(LGpuInputBinding& binding) {
  // The device is cleared after this loop because recycling needs it. A second release finds null
  // stores and does nothing.
  for (auto*& store : binding.stores) {
    if (store) {
      if (binding.device) binding.device->RecycleTexture(store);
      else delete store;
    }
    store = nullptr;
  }
  for (auto& view : binding.views) view = {};
  binding.viewCount = 0;
  binding.device = nullptr;
}
