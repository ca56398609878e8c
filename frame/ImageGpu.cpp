/*
 * Forwards GPU work on image buffers to one registered backend. Each operation fetches the backend
 * through UsableBackend, which asks again whether the GPU is usable, and returns false when it is
 * not. Copies to the GPU create the texture first and change the destination afterwards, so a
 * failed creation leaves the destination as it was.
 */
#include "frame/ImageGpu.h"

#include <atomic>

#include "frame/ImageBuffer.h"

namespace {

// Not owned here. The release store pairs with the acquire load, so a thread that sees the pointer
// also sees the backend's state from before its registration.
std::atomic<LImageGpuBackend*> g_backend{nullptr};

// The registered backend when its GPU is usable, else null.
LImageGpuBackend* UsableBackend() {
  LImageGpuBackend* backend = g_backend.load(std::memory_order_acquire);
  return backend && backend->IsUsable() ? backend : nullptr;
}

LGpuDevice* DeviceOf(const LImageBuffer& buffer) {
  // The cast relies on IsOnGpu to tell that the store is a texture store. Null lets the backend
  // choose a device.
  return buffer.IsOnGpu() ? static_cast<const LImageTextureStore*>(buffer.store)->device : nullptr;
}

}  // namespace

void SetImageGpuBackend(LImageGpuBackend* backend) { g_backend.store(backend, std::memory_order_release); }

bool IsGpuUsable() { return UsableBackend() != nullptr; }

bool ClearGpu(LImageBuffer& buffer, const uint8_t colour[4]) {
  LImageGpuBackend* backend = UsableBackend();
  return backend && buffer.IsValid() && backend->ClearGpu(buffer, colour);
}

bool DownloadGpuTexture(LImageBuffer& destination, const LImageBuffer& source) {
  LImageGpuBackend* backend = UsableBackend();
  return backend && source.IsOnGpu() && backend->DownloadGpuTexture(destination, source);
}

bool CopyImageToGpu(LImageBuffer& destination, const LImageBuffer& source) {
  LImageGpuBackend* backend = UsableBackend();
  if (!backend) return false;
  // A local copy of the pointer: CreateTextureFromImage may fill a null slot, and that must not
  // alter the source.
  LGpuDevice* slot = DeviceOf(source);
  LImageTextureStore* texture = backend->CreateTextureFromImage(slot, source);
  if (!texture) return false;
  destination.SetStore(texture);
  static_cast<LImageFormat&>(destination) = source.Format();
  // The copied description may come from a source whose data is a plane table, which the new
  // texture does not have.
  destination.planeTable = 0;
  destination.stride0 = destination.stride1 = destination.stride2 = 0;
  return true;
}

bool RunGpuShaderConst(LGpuShader shader, LImageBuffer& destination, const LImageBuffer& source,
                       const LGpuQuadVertex quad[4], const float transform[16]) {
  LImageGpuBackend* backend = UsableBackend();
  return backend && backend->RunShaderConst(shader, destination, source, quad, transform);
}

bool LImageBuffer::DownloadFromGpu() {
  if (!IsValid()) return false;
  if (!IsOnGpu()) return true;
  // Downloading into a separate buffer keeps the texture in place if the download fails.
  LImageBuffer cpu;
  if (!DownloadGpuTexture(cpu, *this)) return false;
  TakeContentOf(cpu);  // the texture is released (back to its pool)
  return true;
}

bool LImageBuffer::UploadCopyOf(const LImageBuffer& source) {
  LImageGpuBackend* backend = UsableBackend();
  if (!backend || !source.IsValid()) return false;
  LGpuDevice* slot = DeviceOf(source);
  LImageTextureStore* texture = backend->CreateTextureFromImage(slot, source);
  if (!texture) return false;
  SetStore(texture);
  // Unlike CopyImageToGpu, this takes over format and size alone; pixel aspect and resolution of
  // this buffer stay.
  Set(source.format, source.width, source.height);
  stride0 = stride1 = stride2 = 0;
  planeTable = 0;
  return true;
}
