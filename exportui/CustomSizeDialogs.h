// The windows of the custom size and frame-rate dialogs: "Custom
// Resolution" (a free size, optionally kept to an aspect ratio), its
// fixed-ratio form for 360-degree video, and "Custom Frame Rate". Their
// rules are in CustomSizeRules.h.
#pragma once

#include <cstdint>

#include "platform/Window.h"

inline constexpr int32_t kCustomWidthSpinId = 102;
inline constexpr int32_t kCustomWidthEditId = 103;
inline constexpr int32_t kCustomHeightSpinId = 106;
inline constexpr int32_t kCustomHeightEditId = 107;
inline constexpr int32_t kCustomKeepAspectId = 111;
inline constexpr int32_t kCustomRateSpinId = 103;
inline constexpr int32_t kCustomRateEditId = 104;
inline constexpr int32_t kCustomConstantId = 106;

// aspectRatio 0: no "Keep aspect ratio". width and height are the start
// size and, on OK, the chosen one.
bool RunCustomResolutionDialog(PlatformWindow owner, double aspectRatio, int32_t* width, int32_t* height);
// The size kept to ratioX:ratioY; the other field follows 300 ms after the
// last keystroke.
bool RunFixedAspectResolutionDialog(PlatformWindow owner, int32_t ratioX, int32_t ratioY, int32_t* width,
                                    int32_t* height);
// rate in and out (clamped to 1..144); constant out unless hidden (then true).
bool RunCustomFrameRateDialog(PlatformWindow owner, double* rate, bool* constant, bool hideConstant);
