// LGpuDevice: one device of the chosen adapter with the lock every use of it
// takes, its format flags and its pool of idle textures; GetGpuDevice hands
// out one of the two shared devices by the calling thread's priority.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "gpu/GpuConstants.h"
#include "platform/GpuBackend.h"

class LGpuTexture;

class LGpuDevice {
 public:
  // number 0: normal, 1: low priority, -1: a plain device (decoding).
  explicit LGpuDevice(int32_t number);
  virtual ~LGpuDevice();
  LGpuDevice(const LGpuDevice&) = delete;
  LGpuDevice& operator=(const LGpuDevice&) = delete;

  // Bracket every use of the device; nested use from one thread is allowed.
  virtual void BeginUse();
  virtual void EndUse();
  // The backend runs each call to completion, so nothing is ever pending.
  bool WaitIdle() { return HasDevice(); }

  bool HasDevice() const { return backend_ != nullptr; }
  LGpuBackendDevice* Backend() const { return backend_; }
  int32_t FeatureLevel() const { return featureLevel_; }
  int32_t Number() const { return number_; }
  // The thread id of the last BeginUse still open, 0 when none.
  uint32_t LockOwner() const { return owner_; }
  // B8G8R8A8, B8G8R8X8, NV12, R8 and R8G8 (DXGI 87, 88, 103, 61, 49).
  bool SupportsFormat(uint32_t format) const;

  // The texture pool (GpuTexturePool.cpp).
  LGpuTexture* CreateTexture(uint32_t format, int32_t width, int32_t height, const uint8_t* data, uint32_t pitch);
  LGpuTexture* CopyTexture(LGpuTexture* source);
  void RecycleTexture(LGpuTexture* store);
  void PurgeTexturePool();
  int32_t PoolCount();

  // The shader caches (GpuShaders.cpp): the kernel of the level's id when the
  // device has one, else 0; slots in range keep it, others are not cached.
  uint32_t LoadPixelShader(int32_t slot, int32_t primaryId, uint16_t level9Id);
  uint32_t LoadComputeShader(int32_t slot, int32_t id);
  uint32_t CachedPixelShader(int32_t slot) const;
  uint32_t CachedComputeShader(int32_t slot) const;

 private:
  friend void ResetGpuForTesting();
  int32_t number_;
  LGpuBackendDevice* backend_ = nullptr;
  int32_t featureLevel_ = 0;
  uint32_t formatFlags_ = 0;
  std::recursive_mutex use_;
  uint32_t owner_ = 0;
  std::mutex poolLock_;
  LGpuTexture* poolHead_ = nullptr;
  int32_t poolCount_ = 0;
  std::atomic<uint32_t> pixelShaders_[kPixelShaderSlots] = {};
  std::atomic<uint32_t> computeShaders_[kComputeShaderSlots] = {};
};

// The device of a slot; an empty slot is filled with shared device 1 for
// threads of negative priority, else device 0. Null only when the device
// objects could not be allocated; the device may lack a backend device.
LGpuDevice* GetGpuDevice(LGpuDevice** slot);
// The plain device of hardware decoding, made on first use.
LGpuDevice* GetDecodingGpuDevice();

// Holds a device between BeginUse and EndUse.
class LGpuUse {
 public:
  explicit LGpuUse(LGpuDevice* device) : device_(device) { device_->BeginUse(); }
  ~LGpuUse() { device_->EndUse(); }
  LGpuUse(const LGpuUse&) = delete;
  LGpuUse& operator=(const LGpuUse&) = delete;

 private:
  LGpuDevice* device_;
};

// The slot of neural-network work, set up once: filled when the GPU is
// usable and 32-bit float textures work on the device, else left empty.
LGpuDevice** GetFloatGpuDevice();
bool IsFloatGpuUsable();
