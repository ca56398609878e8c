/*
 * Fills the process-wide capability record once, from a shared device and the chosen adapter's
 * description. Later calls return on an atomic flag. A probe that finds no device is final too:
 * usable stays false until ResetGpuForTesting clears the record along with the devices and adapter
 * choice behind it.
 */
#include "gpu/GpuCapabilities.h"

#include <atomic>
#include <mutex>

#include "base/text/Format.h"
#include "base/system/GpuFacts.h"
#include "gpu/GpuAdapterChoice.h"
#include "gpu/GpuDevice.h"

LGpuDeviceCapabilities g_gpuCapabilities;

void DestroySharedGpuDevicesForTesting();
void ForgetFloatGpuDeviceForTesting();

namespace {
std::mutex g_probeLock;
std::atomic<bool> g_probed{false};
}  // namespace

int32_t LargestTextureSideForLevel(int32_t level) {
  return level >= 0xB000 ? 16384 : level >= 0xA000 ? 8192 : level >= 0x9300 ? 4096 : 2048;
}

int32_t VendorClassOf(uint32_t vendor) {
  if (vendor == 0x1002 || vendor == 0x1022) return 0x1002;
  if (vendor == 0x10DE || vendor == 0x8086) return static_cast<int32_t>(vendor);
  return 0;
}

void ProbeGpuDevices() {
  // Pairs with the release store at the end, so a thread that sees true also sees the finished
  // record.
  if (g_probed.load(std::memory_order_acquire)) return;
  LGpuDevice* slot = nullptr;
  LGpuDevice* device = GetGpuDevice(&slot);
  std::lock_guard<std::mutex> hold(g_probeLock);
  // Another thread may have finished the probe while this one waited for the lock.
  if (g_probed.load()) return;
  LGpuDeviceCapabilities& c = g_gpuCapabilities;
  LGpuAdapterDesc desc;
  if (device && device->HasDevice() && GetGpuAdapterList()->Describe(GetChosenGpuAdapter(), &desc)) {
    c.usable = true;
    c.level11 = device->FeatureLevel() >= 0xB000;
    c.largestTextureSide = LargestTextureSideForLevel(device->FeatureLevel());
    c.sharedNv12 = device->SupportsFormat(103);
    c.vendorClass = VendorClassOf(desc.vendorId);
    c.intel = desc.vendorId == 0x8086;
    c.dedicatedVideoMemory = desc.dedicatedVideoMemory;
    c.dedicatedSystemMemory = desc.dedicatedSystemMemory;
    c.sharedSystemMemory = desc.sharedSystemMemory;
    if (desc.driverVersion) {
      LFixedStringW text(c.driverVersionText, 260);
      uint64_t v = desc.driverVersion;
      // The version packs four 16-bit fields, highest first: 0x0001000200030004 becomes "1.2.3
      // Build 4".
      FormatString(&text, u"%i.%i.%i Build %i",
                   FormatArgs(int32_t(v >> 48), int32_t((v >> 32) & 0xFFFF), int32_t((v >> 16) & 0xFFFF),
                              int32_t(v & 0xFFFF)).data());
      text.Terminate();
    }
  }
  SetGpuFacts(c.usable, c.dedicatedVideoMemory);
  c.probed = true;
  g_probed.store(true, std::memory_order_release);
}

void ResetGpuForTesting() {
  std::lock_guard<std::mutex> hold(g_probeLock);
  // The float slot points at a shared device, so it is emptied before those devices are deleted.
  ForgetFloatGpuDeviceForTesting();
  DestroySharedGpuDevicesForTesting();
  ForgetChosenGpuAdapter();
  g_gpuCapabilities = LGpuDeviceCapabilities{};
  g_probed.store(false);
  SetGpuFacts(false, 0);
}
