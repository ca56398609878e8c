// GPU forms of the large blurs: pairs of passes (image into a temporary,
// temporary into the destination) at the radius, then again at a quarter of
// it while it stays at least 4. Both need a valid BGRA32 source and never
// write it, so a caller whose GPU try gives 2 runs its CPU form on it.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

inline constexpr int32_t kMostBlurPairs = 64;

// The radii of the pairs for |radius|: r, r/4, r/16, ... down to the last
// not below 4 (the first always); the count written (0 when |radius| < 1 or
// not finite).
int32_t IteratedBlurPairRadii(double radius, float radii[kMostBlurPairs]);

// The frame blur's GPU path (negative radii, taken by magnitude): 0 done,
// 1 cancelled (asked before every pair after the first), 2 failed.
int32_t BlurImageGpuIterated(LProgressSink& progress, LImageBuffer& destination, const LImageBuffer& source,
                             float radius);
// The Gaussian box blur's GPU path: 0 done, 2 failed.
int32_t BoxBlurImageGpuIterated(LImageBuffer& destination, const LImageBuffer& source, uint64_t radius);
