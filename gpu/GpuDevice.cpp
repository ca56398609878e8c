/*
 * Creates devices on the chosen adapter and decides which one a caller gets. The two shared
 * devices are made together on first use and picked by thread priority, decoding has a separate
 * one, and float work keeps a slot that is set up once after the capability probe. A device object
 * can exist without a backend, so HasDevice must be tested before Backend is used.
 */
#include "gpu/GpuDevice.h"

#include <atomic>
#include <new>

#include "gpu/GpuAdapterChoice.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuTexture.h"
#include "platform/Thread.h"

namespace {

constexpr uint32_t kFlagFormats[] = {87, 88, 103, 61, 49};

std::mutex g_creationLock;
std::atomic<LGpuDevice*> g_shared[2];
std::mutex g_decodingLock;
LGpuDevice* g_decoding = nullptr;

}  // namespace

// Every early return leaves backend_ null, which is how a failed setup shows: HasDevice is then
// false.
LGpuDevice::LGpuDevice(int32_t number) : number_(number) {
  int32_t chosen = GetChosenGpuAdapter();
  if (chosen < 0) return;
  LGpuAdapterList* list = GetGpuAdapterList();
  LGpuAdapterDesc desc;
  if (!list->Describe(chosen, &desc)) return;
  LGpuBackendDevice* backend = list->CreateDevice(chosen);
  if (!backend) return;
  // Bit i stands for entry i of kFlagFormats, so NV12 (103) at index 2 sets the value 4.
  for (int i = 0; i < 5; ++i)
    if (backend->SupportsFormat(kFlagFormats[i])) formatFlags_ |= 1u << i;
  if (!(formatFlags_ & 1)) {  // BGRA is the least every pass needs
    delete backend;
    return;
  }
  // Only 11_1, 11_0 and 9_1 are asked for: anything below 11_0 runs as 9_1.
  featureLevel_ = desc.featureLevel >= 0xB100 ? 0xB100 : desc.featureLevel >= 0xB000 ? 0xB000 : 0x9100;
  backend_ = backend;
}

LGpuDevice::~LGpuDevice() {
  while (poolHead_) {  // busy or not: nothing outlives the device
    LGpuTexture* t = poolHead_;
    poolHead_ = t->poolNext;
    delete t;
  }
  delete backend_;
}

void LGpuDevice::BeginUse() {
  use_.lock();
  if (number_ >= 0) owner_ = PlatformCurrentThreadId();
}

void LGpuDevice::EndUse() {
  // Cleared while the lock is still held, so it can't wipe the id of the next thread to take it.
  if (number_ >= 0) owner_ = 0;
  use_.unlock();
}

bool LGpuDevice::SupportsFormat(uint32_t format) const {
  for (int i = 0; i < 5; ++i)
    if (kFlagFormats[i] == format) return (formatFlags_ >> i) & 1;
  return backend_ != nullptr;
}

LGpuDevice* GetGpuDevice(LGpuDevice** slot) {
  // A filled slot keeps its device, even if a thread of another priority asks later.
  if (*slot) return *slot;
  if (!g_shared[0].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> hold(g_creationLock);
    if (!g_shared[0].load()) {
      auto* zero = new (std::nothrow) LGpuDevice(0);
      auto* one = g_shared[1].load() ? g_shared[1].load() : new (std::nothrow) LGpuDevice(1);
      if (!zero || !one) {
        delete zero;
        if (!g_shared[1].load()) delete one;
        return nullptr;
      }
      // Device 1 is stored before the release store of device 0, so a thread that skips the lock
      // because it sees device 0 also finds device 1.
      g_shared[1].store(one);
      g_shared[0].store(zero, std::memory_order_release);
    }
  }
  // The platform reports the logical priority a thread was given, even where
  // the system did not apply it, so below-normal work still goes to device 1.
  *slot = g_shared[PlatformGetCurrentThreadPriority() < 0 ? 1 : 0].load();
  return *slot;
}

LGpuDevice* GetDecodingGpuDevice() {
  std::lock_guard<std::mutex> hold(g_decodingLock);
  if (!g_decoding) g_decoding = new (std::nothrow) LGpuDevice(-1);
  return g_decoding;
}

void DestroySharedGpuDevicesForTesting() {
  std::lock_guard<std::mutex> hold(g_creationLock);
  // Slots filled earlier still hold the old pointers and must be emptied before they are used
  // again.
  for (auto& d : g_shared) delete d.exchange(nullptr);
  std::lock_guard<std::mutex> hold2(g_decodingLock);
  delete g_decoding;
  g_decoding = nullptr;
}

namespace {
std::mutex g_floatLock;
bool g_floatDone = false;
bool g_floatUsable = false;
LGpuDevice* g_floatSlot = nullptr;
}  // namespace

LGpuDevice** GetFloatGpuDevice() {
  // Must stay ahead of g_floatLock: ResetGpuForTesting takes the probe lock and then this one, so
  // probing with this lock held could deadlock.
  ProbeGpuDevices();
  std::lock_guard<std::mutex> hold(g_floatLock);
  if (!g_floatDone) {
    // Marked before the attempt, so a failure is not retried until ForgetFloatGpuDeviceForTesting
    // runs.
    g_floatDone = true;
    if (g_gpuCapabilities.usable) {
      LGpuDevice* device = GetGpuDevice(&g_floatSlot);
      g_floatUsable = device && device->HasDevice() && device->SupportsFormat(41);
      if (!g_floatUsable) g_floatSlot = nullptr;
    }
  }
  return &g_floatSlot;
}

bool IsFloatGpuUsable() {
  GetFloatGpuDevice();
  return g_floatUsable;
}

void ForgetFloatGpuDeviceForTesting() {
  std::lock_guard<std::mutex> hold(g_floatLock);
  g_floatDone = g_floatUsable = false;
  g_floatSlot = nullptr;
}
