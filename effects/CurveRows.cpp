/*
 * Prepares tone curves for mapping pixel bytes, either folding channel and master curve into one
 * table per colour or handing the four separate tables to the row kernel, with an identity curve
 * passed as null.
 */
#include "effects/CurveRows.h"

#include "base/media/PixelSizes.h"
#include "effects/CurveTable.h"
#include "frame/ImageBuffer.h"
#include "image/kernels/CurveTables.h"

void BuildCurveLookup(LCurveLookup* lookup, const LCurveTable& master, const LCurveTable& red,
                      const LCurveTable& green, const LCurveTable& blue) {
  const uint8_t* m = master.IsIdentity() ? nullptr : master.table;
  auto combine = [m](uint8_t* out, const LCurveTable& channel) {
    const uint8_t* c = channel.IsIdentity() ? nullptr : channel.table;
    for (int i = 0; i < 256; ++i) {
      uint8_t v = c ? c[i] : static_cast<uint8_t>(i);
      // The channel curve comes first: if it takes 100 to 150 and the master takes 150 to 140,
      // out[100] is 140.
      out[i] = m ? m[v] : v;
    }
  };
  combine(lookup->blue, blue);
  combine(lookup->green, green);
  combine(lookup->red, red);
}

int ApplyCurvesToRows(LImageBuffer& image, int32_t firstRow, int32_t rowCount, const LCurveTable& master,
                      const LCurveTable& red, const LCurveTable& green, const LCurveTable& blue,
                      LProgressSink& cancel) {
  // The set points into the curves' own tables, so they must stay unchanged until the call
  // returns.
  LCurveTableSet tables;
  tables.master = master.IsIdentity() ? nullptr : master.table;
  tables.red = red.IsIdentity() ? nullptr : red.table;
  tables.green = green.IsIdentity() ? nullptr : green.table;
  tables.blue = blue.IsIdentity() ? nullptr : blue.table;
  return ApplyCurveTables(firstRow, rowCount, image, tables, cancel);
}
