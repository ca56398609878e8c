// LImageGraphics: an image buffer as a drawing surface, so that code which
// draws shapes and images can draw straight into frames and stills. Packed
// RGB buffers only; formats the surface cannot hold directly are drawn in a
// BGRA32 copy that is converted back when the painter closes.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "platform/DrawingSurface.h"

class LImageGraphics {
 public:
  // The target must outlive the painter and must not be reallocated while
  // it is open.
  explicit LImageGraphics(LImageBuffer& target) : target_(target) {}
  ~LImageGraphics() { Close(); }
  LImageGraphics(const LImageGraphics&) = delete;
  LImageGraphics& operator=(const LImageGraphics&) = delete;

  // Lays the surface over the pixels (a GPU image is downloaded first);
  // afterwards Surface() is set when that worked, which callers test.
  void Open();
  // Finishes drawing and writes a working copy back into the target.
  void Close();
  LDrawingSurface* Surface() { return surface_.IsOpen() ? &surface_ : nullptr; }

  // Draws a packed RGB source stretched over (x, y, width, height) with the
  // interpolation of quality (0 nearest .. 4 high-quality bicubic) and the
  // opacity. False when nothing was drawn.
  bool DrawImageBuffer(const LImageBuffer& source, double x, double y, double width, double height, double opacity,
                       int quality);

 private:
  LImageBuffer& target_;
  LImageBuffer working_;  // the BGRA32 copy for formats drawn through one
  bool usesCopy_ = false;
  LDrawingSurface surface_;
};

// The surface kind a pixel format can be drawn in without a copy; -1 when
// it needs one.
int32_t SurfaceKindOf(int32_t format);

// A surface description of a packed image: the buffer itself when the
// surface can read its format, else a BGRA32 copy made into scratch. False
// for formats without an RGB reading.
bool DescribeForSurface(const LImageBuffer& image, LImageBuffer& scratch, LSurfaceImage& out);
