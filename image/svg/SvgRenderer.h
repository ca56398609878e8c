// Drawing an SVG picture: the renderer that runs the shape list through the
// GDI+ role in order, and the render of a picture into a new BGRA image of
// a requested size (the proportion of the viewBox kept, at most 150 million
// pixels).
#pragma once

#include <cstdint>

#include "image/svg/SvgPicture.h"

class LProgressSink;
class LGpGraphics;

// Reads a whole SVG text into the picture: 0 done, 1 cancelled, 2 failed
// (not XML, a budget or depth exceeded, no size).
int32_t LoadSvgPicture(const uint8_t* data, uint64_t size, LProgressSink* progress, LSvgPicture* picture);

class LSvgRenderer {
 public:
  // Scales the picture's viewBox onto width × height pixels (1 when either
  // is 0) at the resolution.
  LSvgRenderer(const LSvgPicture& picture, LGpGraphics* graphics, int32_t width, int32_t height, int32_t dpi);
  // Draws every shape in order: 0 done, 1 cancelled.
  int32_t Render(LProgressSink* progress);

  float ScaleX() const { return scaleX_; }
  float ScaleY() const { return scaleY_; }

 private:
  void DrawShape(const LSvgShape& shape);
  void DrawText(const LSvgShape& shape);
  void DrawImage(const LSvgShape& shape);
  bool ApplyClip(const LSvgShape& shape);

  const LSvgPicture& picture_;
  LGpGraphics* graphics_;
  float scaleX_ = 1, scaleY_ = 1;
  float offsetX_ = 0, offsetY_ = 0;
};

struct LSvgRenderRequest {
  int32_t width = 0;   // 0 or less: from the picture's size
  int32_t height = 0;
  int32_t dpi = 96;
};

// The pixel size a render makes: the request (or the picture's own size at
// the resolution) fitted to the viewBox's proportion, at most 150 million
// pixels before and after the fit; false when the picture has no size.
bool SvgRenderSize(const LSvgPicture& picture, const LSvgRenderRequest& request, int32_t* width, int32_t* height);
// Draws the picture into a new BGRA32 image (transparent where nothing is
// drawn): 0 done, 1 cancelled, 2 failed.
int32_t RenderSvgToImage(LProgressSink* progress, LImageBuffer* image, const LSvgPicture& picture,
                         const LSvgRenderRequest& request);
