// What start-up and diagnostics need of the GPU devices: the one-time probe
// of the GPU, its description and the display devices. The GPU subsystem
// fills these in through SetGpuServices; until then there is no GPU.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LGpuCapabilities {
  bool usable = false;          // a GPU the program can compute on
  bool featureLevel11 = false;  // and of the level the compute passes need
  // "%i.%i.%i Build %i", empty when unknown.
  char16_t driverVersion[64] = {};
};

struct LDisplayDevice {
  bool attachedToDesktop = false;
  char16_t keyPath[260] = {};  // empty when the device has none
  uint64_t adapterMemory = 0;  // bytes; 0 when not known
};

struct LGpuServices {
  void (*probe)(LGpuCapabilities* out);
  void (*describe)(LStringW* out);
  // Display device number (from 0): false when there is no such device.
  bool (*displayDevice)(uint32_t number, LDisplayDevice* out);
};

// The table must stay valid while registered; null restores "no GPU". The
// probe result is kept after the first InitGpuCapabilities.
void SetGpuServices(const LGpuServices* services);

// Probes once (under a lock) and returns the kept result.
const LGpuCapabilities& InitGpuCapabilities();
// Appends the description of the GPU in use, or "LGPU not supported, or
// support disabled" when there is none.
void DescribeGpu(LStringW* out);

// Walks the display devices from number 0 until one is missing.
class LDisplayDeviceEnumerator {
 public:
  bool Next(LDisplayDevice* device);

 private:
  uint32_t number = 0;
};

// Test seam: forgets the kept probe result.
void ResetGpuProbeForTesting();
