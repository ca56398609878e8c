#include "effects/CurveRows.h"

#include "base/media/PixelSizes.h"
#include "effects/CurveTable.h"
#include "frame/ImageBuffer.h"

void BuildCurveLookup(LCurveLookup* lookup, const LCurveTable& master, const LCurveTable& red,
                      const LCurveTable& green, const LCurveTable& blue) {
  const uint8_t* m = master.IsIdentity() ? nullptr : master.table;
  auto combine = [m](uint8_t* out, const LCurveTable& channel) {
    const uint8_t* c = channel.IsIdentity() ? nullptr : channel.table;
    for (int i = 0; i < 256; ++i) {
      uint8_t v = c ? c[i] : static_cast<uint8_t>(i);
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
  if (rowCount <= 0) return 0;
  uint8_t* base = const_cast<uint8_t*>(ImagePlane(image, 0));
  if (!base || BytesPerPixel(image.format) != 4 || image.width <= 0 || firstRow < 0 ||
      firstRow > image.height - rowCount || image.stride0 < static_cast<uint64_t>(image.width) * 4)
    return 2;
  LCurveLookup lookup;
  BuildCurveLookup(&lookup, master, red, green, blue);
  for (int32_t r = 0; r < rowCount; ++r) {
    uint8_t* p = base + static_cast<uint64_t>(firstRow + r) * image.stride0;
    for (int32_t x = 0; x < image.width; ++x, p += 4) {
      p[0] = lookup.blue[p[0]];
      p[1] = lookup.green[p[1]];
      p[2] = lookup.red[p[2]];
    }
    if (cancel.IsCancelled()) return 1;
  }
  return 0;
}
