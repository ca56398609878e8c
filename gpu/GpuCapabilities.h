// The process-wide record of what the chosen GPU can do, probed once; every
// GPU path calls ProbeGpuDevices and tests usable first.
#pragma once

#include <cstdint>

struct LGpuDeviceCapabilities {
  bool probed = false;
  bool usable = false;
  bool level11 = false;
  int32_t largestTextureSide = 0;
  bool sharedNv12 = false;
  int32_t vendorClass = 0;
  bool intel = false;
  uint64_t dedicatedVideoMemory = 0;
  uint64_t dedicatedSystemMemory = 0;
  uint64_t sharedSystemMemory = 0;
  char16_t driverVersionText[260] = {};
};

extern LGpuDeviceCapabilities g_gpuCapabilities;

void ProbeGpuDevices();
// 16384 from 11_0, 8192 from 10_0, 4096 from 9_3, else 2048.
int32_t LargestTextureSideForLevel(int32_t featureLevel);
// 0x1002 for AMD (0x1002, 0x1022), 0x10DE, 0x8086, else 0.
int32_t VendorClassOf(uint32_t vendorId);
// Forgets the probe, the chosen adapter and the shared devices so a test can
// start over with another adapter list.
void ResetGpuForTesting();
