// The processor's SIMD features: the raw probe over CPUID and XGETBV, and the
// process-wide flags that image kernels read to choose their SIMD routines.
#pragma once

#include <cstddef>
#include <cstdint>

struct LCpuFeatures {
  bool mmx = false;
  bool sse = false;
  bool sse2 = false;
  bool sse3 = false;
  bool ssse3 = false;
  bool tested = false;
};

// Reads the feature registers: CPUID leaf 1 EDX and ECX (both outputs are
// needed, else nothing happens); when the processor and the operating system
// both support AVX and an avx output is given, sets *avx to 1 (never clears
// it) and, when leaf7Ebx is given, stores CPUID leaf 7 sub-leaf 0 EBX. On a
// processor without CPUID the registers read as 0.
void ProbeCpuFeatures(uint32_t* leaf1Edx, uint32_t* leaf1Ecx, uint32_t* leaf7Ebx, int32_t* avx);

// Runs the probe and sets the flags from leaf 1: MMX (EDX bit 23), SSE (25),
// SSE2 (26), SSE3 (ECX bit 0), SSSE3 (ECX bit 9). Static initialisation runs
// it once, before main and any thread; afterwards the flags are only read.
void DetectCpuFeatures();
// The flags; probes first when that has not happened yet.
const LCpuFeatures& GetCpuFeatures();

// Replaces the flags, for turning SIMD routines off (tests compare them with
// their scalar twins this way). Call only while no other thread converts.
void SetCpuFeatures(const LCpuFeatures& features);

// Bytes of the largest data cache the system reports (level 3, else level
// 2); 0 when it reports none. Kernels that write large outputs use it to
// decide whether bypassing the cache pays.
uint64_t LargestCacheBytes();

// "CPU supports" followed by " mmx", " sse", " sse2", " sse3" and " ssse3"
// for the flags that are set, into a buffer of n bytes (always terminated).
void FormatCpuFeatureText(char* buffer, size_t n);
