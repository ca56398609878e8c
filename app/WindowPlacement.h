// Where the main window opens: the stored placement of section
// "MainWindow" ("X", "Y", "Width", "Height", "Maximized"), the defaults of a
// first run (648 x 344 dialog units, centred, maximized, never below the
// minimum), fitted into the desktop on a first run, and moved onto the
// desktop when a stored placement lies off every screen (a monitor was
// removed) or shows less than 32 x 32 pixels of itself on any.
#pragma once

#include <cstdint>

#include "app/AppWindowHost.h"

struct LStoredPlacement {
  bool maximized = true;
  int32_t width = 0;  // 0: the default
  int32_t height = 0;
  bool hasX = false;
  int32_t x = 0;
  bool hasY = false;
  int32_t y = 0;
  bool heightStored = false;  // false on the first run
};

struct LPlacementLimits {
  int32_t minimumWidth = 0;  // pixels
  int32_t minimumHeight = 0;
  int32_t defaultWidth = 0;
  int32_t defaultHeight = 0;
};

// Reads the section's values.
LStoredPlacement ReadStoredPlacement(const char16_t* section);

// The placement to apply. screens: every screen's area (the desktop first).
LWindowPlacement PlaceMainWindow(const LStoredPlacement& stored, const LPlacementLimits& limits,
                                 const LScreenRect& desktop, const LScreenRect* screens, int32_t screenCount);

// Cuts the rectangle to the area's size and moves it inside.
void FitRectInto(LScreenRect* rect, const LScreenRect& area);
