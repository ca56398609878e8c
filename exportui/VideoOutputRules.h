// The rules of "Video Output Options": the aspect entry a size preselects
// and the other side of a size kept to the chosen aspect.
#pragma once

#include <cstdint>

inline constexpr int32_t kOutputOptionsMaxSide = 3840;

// 0 "4:3 (Standard TV)", 1 "16:9 (Widescreen TV)", 2 "21:9 (Ultra-widescreen
// TV)": the entry whose ratio is within 0.01 of width / height, else 0.
int32_t OutputAspectIndex(int32_t width, int32_t height);
// The ratio of an entry (4/3 for none).
double OutputAspectRatio(int32_t index);
// Both sides clamped to 1..3840, then the other side follows the one
// changed: a height from a width is made even; when that height passes
// 3840 the width follows the height instead.
void KeepOutputAspect(int32_t index, bool widthChanged, int32_t* width, int32_t* height);
