// Monitors with their work areas, 96 dpi. Without a display the monitors
// are the ones tests set (platform/OffscreenDisplay.h); by default one of
// 1920 x 1080 with a work area of 1920 x 1040.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// 0 is "no monitor"; monitors are numbered from 1 in the order set.
using PlatformMonitor = uint64_t;

struct LMonitorInfo {
  LRect monitor;
  LRect work;
  bool primary = false;
};

inline constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr uint32_t MONITOR_DEFAULTTONEAREST = 2;
inline constexpr int32_t kScreenDpi = 96;

int32_t PlatformMonitorCount();
PlatformMonitor PlatformMonitorFromPoint(LPoint point, uint32_t fallback = MONITOR_DEFAULTTONEAREST);
// The monitor the rectangle overlaps most.
PlatformMonitor PlatformMonitorFromRect(const LRect& rect, uint32_t fallback = MONITOR_DEFAULTTONEAREST);
PlatformMonitor PlatformMonitorFromWindow(PlatformWindow window,
                                          uint32_t fallback = MONITOR_DEFAULTTONEAREST);
bool PlatformGetMonitorInfo(PlatformMonitor monitor, LMonitorInfo* info);
PlatformMonitor PlatformPrimaryMonitor();
// The bounds of every monitor together.
LRect PlatformVirtualScreen();
int32_t PlatformScreenDpi();
