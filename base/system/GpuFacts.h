// What the one-time GPU capability probe found, kept here so that lower code
// can ask: whether a usable GPU exists and its dedicated video memory. The
// GPU layer sets them once it has probed; until then no GPU is assumed.
#pragma once

#include <cstdint>

void SetGpuFacts(bool usable, uint64_t dedicatedVideoBytes);
// Image operations take the GPU path only when this is set.
bool GpuUsableFlag();
uint64_t DedicatedVideoMemoryBytes();
