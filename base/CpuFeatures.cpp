/*
 * Reads the SIMD flags from CPUID leaf 1; on other architectures they all stay false.
 */
#include "base/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

LCpuFeatures g_features;

// Runs during static initialisation, before main and any thread.
struct LCpuFeatureProbe {
  LCpuFeatureProbe() { DetectCpuFeatures(); }
} g_probe;

}  // namespace

void DetectCpuFeatures() {
  LCpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    f.mmx = (edx >> 23) & 1;
    f.sse = (edx >> 25) & 1;
    f.sse2 = (edx >> 26) & 1;
    f.sse3 = ecx & 1;
    f.ssse3 = (ecx >> 9) & 1;
  }
#endif
  f.tested = true;
  g_features = f;
}

const LCpuFeatures& GetCpuFeatures() {
  // Static initialisers in different source files run in no fixed order, so one of them may ask
  // before g_probe has been constructed.
  if (!g_features.tested) DetectCpuFeatures();
  return g_features;
}
