// The processor's SIMD features, tested once at start-up, before any thread
// starts, and only read afterwards.
#pragma once

struct LCpuFeatures {
  bool mmx = false;
  bool sse = false;
  bool sse2 = false;
  bool sse3 = false;
  bool ssse3 = false;
  bool tested = false;
};

// Runs the test (again) and stores the flags; static initialisation calls it.
void DetectCpuFeatures();
// The flags; tests first when that has not happened yet.
const LCpuFeatures& GetCpuFeatures();
