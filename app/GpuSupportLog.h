// The log of the machine's GPU class for the usage statistics: 0 without a
// usable GPU, 1 below feature level 11_0, 2 at 11_0 or above; logged again
// whenever the class changes.
#pragma once

#include <cstdint>

// The class from the probe's result.
int32_t GpuSupportClass();
// Unless "LoggedGPU" is set and "GPUSupport" (section "UsageStatsExtra")
// equals the class: counts "gpu_0_0", "gpu_9_1" or "gpu_11_0" of
// "UsageStats" and stores the class. The main window calls it when created.
void LogGpuSupport();
