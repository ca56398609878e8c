// Small services of the main window that other parts call: the default
// placement of a window inside an area, the comma-list membership test of
// the toolbar settings and the monitor size class of compact layouts.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// 80 percent of the area's size, centred in it. The area's own origin is
// kept, so a window on a second monitor opens on that monitor.
struct LDefaultPlacement {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
LDefaultPlacement DefaultPlacementIn(const LRect& area);

// Writes "X", "Y", "Width" and "Height" of the section from
// DefaultPlacementIn when the section has no "X" yet; true when written.
bool InitDefaultWindowPlacement(const char16_t* section, const LRect& area);

// The word is one of the list's comma-separated fields (blanks around a
// field dropped, quotes as in CSV), compared whole and ignoring case.
bool CommaListContains(const char16_t* list, const char16_t* word);

// The measures a size class is judged by, in pixels: 140 horizontal and
// 160 vertical dialog units, and 60 / 153 text columns and 30 / 51 text
// rows of the main window's font.
struct LSizeClassMeasures {
  int32_t narrowWidth = 0;   // 140 horizontal dialog units
  int32_t lowHeight = 0;     // 160 vertical dialog units
  int32_t columns60 = 0, columns153 = 0;
  int32_t rows30 = 0, rows51 = 0;
};
// 0 (tiny) to 3 (large) for a monitor of the size; 3 when a side is 0.
int32_t MonitorSizeClass(int32_t width, int32_t height, const LSizeClassMeasures& measures);
