/*
 * Runs tone curves over a band of image rows. The channel and master tables are first merged into
 * one lookup per channel, so the cost per pixel is the same however many tables are set. Only rows
 * of the requested band are written, so separate bands can be handled by separate calls.
 */
#include "image/kernels/CurveTables.h"

#include "base/media/PixelSizes.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"

bool IsIdentityTable(const uint8_t table[256]) {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

int32_t ApplyCurveTables(int32_t firstRow, int32_t rowCount, LImageBuffer& image, const LCurveTableSet& tables,
                         LProgressSink& cancel) {
  // An empty band succeeds before the image is even looked at.
  if (rowCount <= 0) return 0;
  uint8_t* base = const_cast<uint8_t*>(ImagePlane(image, 0));
  // Subtracting rowCount from the height avoids the overflow that firstRow + rowCount could cause.
  if (!base || BytesPerPixel(image.format) != 4 || image.width <= 0 || firstRow < 0 ||
      firstRow > image.height - rowCount || image.stride0 < static_cast<uint64_t>(image.width) * 4)
    return 2;
  // One combined lookup per channel: the channel table, then the master.
  uint8_t lookup[3][256];
  const uint8_t* channel[3] = {tables.blue, tables.green, tables.red};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = channel[c] ? channel[c][i] : static_cast<uint8_t>(i);
      // The order matters: if the channel table maps 10 to 40 and the master maps 40 to 60, the
      // entry for 10 is 60.
      lookup[c][i] = tables.master ? tables.master[v] : v;
    }
  for (int32_t r = 0; r < rowCount; ++r) {
    uint8_t* p = base + static_cast<uint64_t>(firstRow + r) * image.stride0;
    for (int32_t x = 0; x < image.width; ++x, p += 4) {
      p[0] = lookup[0][p[0]];
      p[1] = lookup[1][p[1]];
      p[2] = lookup[2][p[2]];
    }
    // Asked after the row is written, so even a fully mapped band can return 1.
    if (cancel.IsCancelled()) return 1;
  }
  return 0;
}

bool ApplyCurvesGpu(const LCurveTableSet&, LImageBuffer&, const LImageBuffer&) { return false; }
