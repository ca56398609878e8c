// Applying tone curves to rows of a 32-bit image in place: blue, green and
// red each through its channel curve and then through the master curve,
// alpha kept. This is the work of one curve worker's band.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"

class LCurveTable;
struct LImageBuffer;

// The three combined tables (channel curve, then master).
struct LCurveLookup {
  uint8_t blue[256];
  uint8_t green[256];
  uint8_t red[256];
};

// A curve that is the identity is left out of the combination.
void BuildCurveLookup(LCurveLookup* lookup, const LCurveTable& master, const LCurveTable& red,
                      const LCurveTable& green, const LCurveTable& blue);

// Maps rowCount rows from firstRow of the image, read as BGRA; cancel is
// asked after each row. 0 done (a row count of 0 does nothing), 1
// cancelled, 2 when the image is no packed 32-bit image whose pixels are in
// CPU memory or the rows lie outside it.
int ApplyCurvesToRows(LImageBuffer& image, int32_t firstRow, int32_t rowCount, const LCurveTable& master,
                      const LCurveTable& red, const LCurveTable& green, const LCurveTable& blue,
                      LProgressSink& cancel);
