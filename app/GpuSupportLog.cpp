/*
 * Sorts the probed GPU into a class and counts it once until the class changes.
 */
#include "app/GpuSupportLog.h"

#include "app/GpuProbe.h"
#include "app/UsageCounters.h"
#include "base/system/SettingsAccess.h"

int32_t GpuSupportClass() {
  const LGpuCapabilities& gpu = InitGpuCapabilities();
  if (!gpu.usable) return 0;
  return gpu.featureLevel11 ? 2 : 1;
}

void LogGpuSupport() {
  int32_t gpuClass = GpuSupportClass();
  // The default of -1 equals no class, so a missing stored class leads to logging.
  if (ReadSettingBool(u"UsageStatsExtra", u"LoggedGPU", false) &&
      ReadSettingInt(u"UsageStatsExtra", u"GPUSupport", -1) == gpuClass) {
    return;
  }
  WriteSettingString(u"UsageStatsExtra", u"LoggedGPU", u"1");
  // Indexed by class, so the order must match GpuSupportClass.
  static const char16_t* const kCounters[] = {u"gpu_0_0", u"gpu_9_1", u"gpu_11_0"};
  BumpSettingCounter(u"UsageStats", kCounters[gpuClass]);
  WriteSettingInt(u"UsageStatsExtra", u"GPUSupport", gpuClass);
}
