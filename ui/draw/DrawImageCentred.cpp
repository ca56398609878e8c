#include "ui/draw/DrawImageCentred.h"

#include "frame/ImageBuffer.h"
#include "ui/draw/DrawContext.h"

void DrawImageCentred(LDrawContext& context, int32_t width, int32_t height, LImageBuffer& image) {
  context.FillRectGdi(kImageViewBackground, 0, 0, width, height);
  const int32_t x = width / 2 - image.width / 2;
  const int32_t y = height / 2 - image.height / 2;
  // Never scaled: an image larger than the view is left out.
  if (x < 0 || y < 0 || !image.IsValid()) return;
  context.DrawImageBufferAt(image, static_cast<float>(x), static_cast<float>(y));
}
