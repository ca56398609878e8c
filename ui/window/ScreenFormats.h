// The screen as an image format (for screen capture) and the scale of a
// monitor's pixels against its desktop rectangle (for window placement).
#pragma once

#include <cstdint>

#include "platform/Monitors.h"

struct LImageFormat;

// The display's pixel format (32 bits BGRA32, 24 BGR24, 16 ARGB1555, else
// none) at the size of the virtual screen (index 0) or of monitor index
// (1 to n; 0 x 0 when there is no such monitor), aspect 1:1, rows padded to
// 4 bytes. False when the display's format could not be read (format none).
bool MakeScreenImageFormat(LImageFormat* format, int32_t index);

// The monitor's pixels per desktop unit, each way: above 1 when the desktop
// is scaled for this process. An output is left as it is when the
// monitor's extent that way is 0; both when the monitor is unknown.
bool GetMonitorScale(PlatformMonitor monitor, double* scaleX, double* scaleY);
