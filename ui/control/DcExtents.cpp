/*
 * Reads and writes the window and viewport extents that map a device context's logical units to
 * its pixels. Both setters first read the old ratios through GetDcExtentScale, so the ratios
 * handed back describe the mapping as it was before the call, and then replace both extents.
 */
#include "ui/control/DcExtents.h"

#include "ui/draw/DrawContext.h"

namespace {

bool KeepsRatio(int32_t mode) { return mode == 1 || mode == 3; }

}  // namespace

void GetDcExtentScale(LDrawContext& context, float* ratioX, float* ratioY) {
  LSize window{1, 1}, viewport{1, 1};
  PlatformGetWindowExt(context.hdc, &window);
  PlatformGetViewportExt(context.hdc, &viewport);
  const float rx = viewport.cx ? static_cast<float>(window.cx) / static_cast<float>(viewport.cx) : 0.0f;
  const float ry = viewport.cy ? static_cast<float>(window.cy) / static_cast<float>(viewport.cy) : 0.0f;
  if (ratioX) *ratioX = rx;
  if (ratioY) *ratioY = ry;
}

void ScaleDcExtents(LDrawContext& context, int32_t width, int32_t height, float sx, float sy, float* ratioX,
                    float* ratioY, int32_t mode) {
  float rx = 0, ry = 0;
  GetDcExtentScale(context, &rx, &ry);
  if (ratioX) *ratioX = rx;
  if (ratioY) *ratioY = ry;
  int32_t cx, cy;
  if (KeepsRatio(mode)) {
    // The old ratio is multiplied in, so scales build up: with a window of 200 over a viewport of
    // 100, rx is 2, and width 300 with sx 1.5 gives cx 900, a new ratio of 3. Without it cx would
    // be 450 and the ratio 1.5.
    cx = static_cast<int32_t>(sx * rx * static_cast<float>(width));
    cy = static_cast<int32_t>(sy * ry * static_cast<float>(height));
  } else {
    cx = static_cast<int32_t>(static_cast<float>(width) * sx);
    cy = static_cast<int32_t>(static_cast<float>(height) * sy);
  }
  PlatformSetWindowExt(context.hdc, cx, cy, nullptr);
  PlatformSetViewportExt(context.hdc, width, height, nullptr);
}

void SetDcExtents(LDrawContext& context, int32_t width, int32_t height, int32_t x, int32_t y, float* ratioX,
                  float* ratioY, int32_t mode) {
  float rx = 0, ry = 0;
  GetDcExtentScale(context, &rx, &ry);
  if (ratioX) *ratioX = rx;
  if (ratioY) *ratioY = ry;
  if (KeepsRatio(mode)) {
    x = static_cast<int32_t>(static_cast<float>(x) * rx);
    y = static_cast<int32_t>(static_cast<float>(y) * ry);
  }
  PlatformSetWindowExt(context.hdc, x, y, nullptr);
  PlatformSetViewportExt(context.hdc, width, height, nullptr);
}
