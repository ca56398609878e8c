/*
 * Reads the CPUID feature bits during static initialisation and keeps them in one process-wide
 * record that the getter, the setter and the text formatter share. Access takes no lock, so the
 * flags may be replaced only while no other thread reads them. The cache size query stands apart
 * and asks the system on each call.
 */
#include "platform/CpuFeatures.h"

#include <unistd.h>

#include <initializer_list>

#include "platform/CFormat.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define RODUVIDO_HAVE_CPUID 1
#endif

namespace {

LCpuFeatures g_features;

// Runs during static initialisation, before main and any thread.
struct LCpuFeatureProbe {
  LCpuFeatureProbe() { DetectCpuFeatures(); }
} g_probe;

#ifdef RODUVIDO_HAVE_CPUID
// XGETBV of register 0: which register states the operating system saves.
uint64_t ReadXcr0() {
  uint32_t eax, edx;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}
#endif

}  // namespace

void ProbeCpuFeatures(uint32_t* leaf1Edx, uint32_t* leaf1Ecx, uint32_t* leaf7Ebx, int32_t* avx) {
  if (!leaf1Edx || !leaf1Ecx) return;
  *leaf1Edx = 0;
  *leaf1Ecx = 0;
#ifdef RODUVIDO_HAVE_CPUID
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
  *leaf1Edx = edx;
  *leaf1Ecx = ecx;
  // Bits 1 and 2 of XCR0 must both be set below: unless the system saves the XMM and YMM
  // registers, AVX code would lose their contents at a thread switch.
  bool osSavesState = (ecx >> 27) & 1;
  bool hasAvx = (ecx >> 28) & 1;
  // XGETBV exists only where the OS-saves-state bit is set, so it is asked last.
  if (osSavesState && hasAvx && avx && (ReadXcr0() & 6) == 6) {
    *avx = 1;
    // A leaf above the reported maximum gives no valid data, so *leaf7Ebx then keeps the caller's
    // value.
    if (leaf7Ebx && __get_cpuid_max(0, nullptr) >= 7) {
      __cpuid_count(7, 0, eax, ebx, ecx, edx);
      *leaf7Ebx = ebx;
    }
  }
#endif
}

void DetectCpuFeatures() {
  uint32_t edx = 0, ecx = 0;
  ProbeCpuFeatures(&edx, &ecx, nullptr, nullptr);
  LCpuFeatures f;
  // For example, an edx of 0x06800000 sets mmx, sse and sse2.
  f.mmx = (edx >> 23) & 1;
  f.sse = (edx >> 25) & 1;
  f.sse2 = (edx >> 26) & 1;
  f.sse3 = ecx & 1;
  f.ssse3 = (ecx >> 9) & 1;
  f.tested = true;
  g_features = f;
}

const LCpuFeatures& GetCpuFeatures() {
  if (!g_features.tested) DetectCpuFeatures();
  return g_features;
}

void SetCpuFeatures(const LCpuFeatures& features) {
  g_features = features;
  // Forced on, or the next GetCpuFeatures could probe again and undo the replacement.
  g_features.tested = true;
}

uint64_t LargestCacheBytes() {
  for (int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
    long bytes = sysconf(name);
    if (bytes > 0) return static_cast<uint64_t>(bytes);
  }
  return 0;
}

void FormatCpuFeatureText(char* buffer, size_t n) {
  if (!buffer || n == 0) return;
  const LCpuFeatures& f = GetCpuFeatures();
  PlatformFormatC(buffer, n, "CPU supports %s%s%s%s%s", f.mmx ? " mmx" : "", f.sse ? " sse" : "",
                  f.sse2 ? " sse2" : "", f.sse3 ? " sse3" : "", f.ssse3 ? " ssse3" : "");
}
