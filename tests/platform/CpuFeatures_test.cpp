/*
 * Checks the CPU feature probe against the compiler's own __builtin_cpu_supports, and the text
 * made from the process's feature flags.
 */
#include "platform/CpuFeatures.h"

#include <gtest/gtest.h>

#include <string>

#if defined(__x86_64__) || defined(__i386__)

TEST(ProbeCpuFeatures, FillsOnlyTheOutputsItIsGiven) {
  uint32_t edx = 1, ecx = 1, leaf7 = 0xDEADBEEF;
  ProbeCpuFeatures(&edx, nullptr, &leaf7, nullptr);  // one leaf-1 output missing: nothing happens
  EXPECT_EQ(edx, 1u);
  EXPECT_EQ(leaf7, 0xDEADBEEFu);

  ProbeCpuFeatures(&edx, &ecx, &leaf7, nullptr);  // no AVX output: leaf 7 is not read
  EXPECT_EQ(leaf7, 0xDEADBEEFu);
  EXPECT_EQ((edx >> 26) & 1, __builtin_cpu_supports("sse2") ? 1u : 0u);

  int32_t avx = 0;
  ProbeCpuFeatures(&edx, &ecx, &leaf7, &avx);
  EXPECT_EQ(avx != 0, __builtin_cpu_supports("avx") != 0);
  // Leaf 7 is compared only where AVX was reported; without AVX its value is not checked.
  if (avx) {
    EXPECT_EQ((leaf7 >> 5) & 1, __builtin_cpu_supports("avx2") ? 1u : 0u);
  }
}

#endif

TEST(FormatCpuFeatureText, ListsTheFlagsThatAreSet) {
  // The flags are shared by the process, so the real ones are kept and put back at the end.
  LCpuFeatures saved = GetCpuFeatures();
  LCpuFeatures some;
  some.sse = some.sse2 = some.ssse3 = true;
  SetCpuFeatures(some);
  char text[64];
  FormatCpuFeatureText(text, sizeof text);
  // Each name brings its own leading space, hence the two after "supports".
  EXPECT_EQ(std::string(text), "CPU supports  sse sse2 ssse3");
  SetCpuFeatures(LCpuFeatures{});
  FormatCpuFeatureText(text, sizeof text);
  EXPECT_EQ(std::string(text), "CPU supports ");
  SetCpuFeatures(saved);
}
