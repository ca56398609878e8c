// The two block routines behind LSha256: portable C++ and the x86 SHA
// extensions. Internal to the SHA-256 code.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint32_t kSha256RoundConstants[64];

void Sha256BlocksPortable(uint32_t state[8], const uint8_t* data, size_t blocks);
// Call only when CpuHasShaExtensions() (false on other architectures).
void Sha256BlocksShaNi(uint32_t state[8], const uint8_t* data, size_t blocks);
bool CpuHasShaExtensions();
