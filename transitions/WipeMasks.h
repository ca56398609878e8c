// The grey masks of the mask wipe transitions: for each id the 24-bit
// value of every pixel (the order in which clip B shows through), the
// stretching of a mask's values to the full range, and the blend of two
// frames through a mask between two thresholds.
#pragma once

#include <cstdint>

struct LImageBuffer;

inline constexpr uint32_t kMaskValueMax = 0xFFFFFF;

// A fraction 0..1 (clamped) as a mask value, cut toward zero.
uint32_t MaskValueOf(double fraction);
// The BGRA32 mask word of a value: the value in the low 24 bits, alpha 255.
inline uint32_t MaskWordOf(uint32_t value) { return 0xFF000000u | (value & kMaskValueMax); }

// Draws the mask of a drawn or random wipe id (4-23, 25-27, 30, 37-39) into
// a BGRA32 buffer of its size, normalising the ids that need it; false for
// other ids or an invalid buffer.
bool DrawWipeMask(int32_t id, LImageBuffer& mask);
// Stretches the values to 0..0xFFFFFF unless they already span it or are
// all equal.
void NormalizeMaskRange(LImageBuffer& mask);

// out = a where the mask value >= high, b where <= low, a mix between;
// formats 0 to 5; false for other formats or buffers that do not match.
bool MaskWipeBlend(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, const LImageBuffer& mask,
                   uint32_t low, uint32_t high);
