/*
 * Finds the shader for a record on a given device and remembers it there. The free functions
 * resolve the device, try its cache under the record's slot number, and on a miss assign a slot
 * and call the device's load method. A result of 0 means no shader and is never cached, so the
 * next call tries again.
 */
#include "gpu/GpuShaders.h"

#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"

// The handle is the shader id itself, once the backend confirms it has it. A slot number outside
// the table still returns a working shader; it is only not cached, and each call looks it up
// again.
uint32_t LGpuDevice::LoadPixelShader(int32_t slot, int32_t primaryId, uint16_t level9Id) {
  ProbeGpuDevices();
  int32_t id = g_gpuCapabilities.level11 ? primaryId : level9Id;
  uint32_t shader = backend_ && id > 0 && backend_->HasShader(static_cast<uint32_t>(id)) ? uint32_t(id) : 0;
  // The release store pairs with the acquire load in CachedPixelShader, which lets readers go
  // without a lock.
  if (shader && slot >= 0 && slot < kPixelShaderSlots) pixelShaders_[slot].store(shader, std::memory_order_release);
  return shader;
}

uint32_t LGpuDevice::LoadComputeShader(int32_t slot, int32_t id) {
  ProbeGpuDevices();
  // Tests this device's own level rather than the shared capabilities: a device at 0xA100 gets 0
  // even when the backend knows the id.
  uint32_t shader = backend_ && id > 0 && featureLevel_ >= 0xB000 && backend_->HasShader(uint32_t(id)) ? uint32_t(id) : 0;
  if (shader && slot >= 0 && slot < kComputeShaderSlots) computeShaders_[slot].store(shader, std::memory_order_release);
  return shader;
}

uint32_t LGpuDevice::CachedPixelShader(int32_t slot) const {
  return slot >= 0 && slot < kPixelShaderSlots ? pixelShaders_[slot].load(std::memory_order_acquire) : 0;
}

uint32_t LGpuDevice::CachedComputeShader(int32_t slot) const {
  return slot >= 0 && slot < kComputeShaderSlots ? computeShaders_[slot].load(std::memory_order_acquire) : 0;
}

uint32_t GetPixelShader(LGpuDevice** slot, int32_t primaryId, uint16_t level9Id, int32_t* recordSlot) {
  LGpuDevice* device = GetGpuDevice(slot);
  if (!device || !device->HasDevice() || primaryId == 0) return 0;
  // A filled cache entry is read without a lock; the number is given once.
  if (uint32_t cached = device->CachedPixelShader(ReadShaderSlot(recordSlot))) return cached;
  return device->LoadPixelShader(AssignPixelShaderSlot(recordSlot), primaryId, level9Id);
}

uint32_t GetRecordShader(LGpuDevice** slot, LGpuShaderRef& record, bool secondary) {
  if (secondary) return GetPixelShader(slot, record.secondaryId, record.secondaryLevel9Id, &record.secondarySlot);
  return GetPixelShader(slot, record.primaryId, record.primaryLevel9Id, &record.primarySlot);
}

uint32_t GetComputeShader(LGpuComputeShaderRef& record, LGpuDevice** slot) {
  LGpuDevice* device = GetGpuDevice(slot);
  if (!device || !device->HasDevice() || record.id == 0) return 0;
  if (uint32_t cached = device->CachedComputeShader(ReadShaderSlot(&record.slot))) return cached;
  return device->LoadComputeShader(AssignComputeShaderSlot(&record.slot), record.id);
}
