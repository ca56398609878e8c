/*
 * Keeps a registered table of GPU services and the result of one probe made through it. A missing
 * table or function gives the answer for a machine without a GPU. The table pointer is atomic,
 * while a mutex guards the probe flag and the writing of the result.
 */
#include "app/GpuProbe.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<const LGpuServices*> g_services{nullptr};
std::mutex g_probeLock;
bool g_probed = false;
LGpuCapabilities g_capabilities;

}  // namespace

void SetGpuServices(const LGpuServices* services) { g_services.store(services); }

const LGpuCapabilities& InitGpuCapabilities() {
  std::lock_guard<std::mutex> hold(g_probeLock);
  if (!g_probed) {
    // Set even without services, so a table registered after the first call is not probed.
    g_probed = true;
    g_capabilities = LGpuCapabilities();
    const LGpuServices* services = g_services.load();
    if (services && services->probe) services->probe(&g_capabilities);
  }
  return g_capabilities;
}

void DescribeGpu(LStringW* out) {
  const LGpuServices* services = g_services.load();
  if (services && services->describe && InitGpuCapabilities().usable) {
    services->describe(out);
    return;
  }
  out->Append(u"LGPU not supported, or support disabled");
}

bool LDisplayDeviceEnumerator::Next(LDisplayDevice* device) {
  const LGpuServices* services = g_services.load();
  if (!services || !services->displayDevice) return false;
  *device = LDisplayDevice();
  if (!services->displayDevice(number, device)) return false;
  // Advances only on success; after a miss the next call asks for the same number.
  ++number;
  return true;
}

void ResetGpuProbeForTesting() {
  std::lock_guard<std::mutex> hold(g_probeLock);
  g_probed = false;
  g_capabilities = LGpuCapabilities();
}
