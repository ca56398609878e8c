// The width of a timeline track header in the sequence window: five 13-unit
// buttons with their 2-unit gaps and 52 units more, one button and gap
// more while the waveform zoom button shows ("Settings", "ShowWaveformZoom").
#pragma once

#include <cstdint>

class LWindow;

// Pixels, each amount converted from the window's dialog units on its own.
int32_t GetTrackHeaderWidth(LWindow* window);
