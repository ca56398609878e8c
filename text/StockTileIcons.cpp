/*
 * Decodes an embedded PNG into a function-local static when its getter first runs and returns that
 * static's address. The check and the load take no lock, so calls must come from one thread.
 */
#include "text/StockTileIcons.h"

#include "frame/ImageBuffer.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"
#include "text/TitleResources.h"

namespace {

LImageBuffer* SharedIcon(LImageBuffer& image, int32_t id) {
  if (!image.IsValid()) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (PlatformFindResource(RT_RCDATA, id, &data, &size)) LoadImageFromMemory(image, data, size, kMemoryImagePng);
  }
  return &image;
}

}  // namespace

LImageBuffer* GetStockTilePlayIcon() {
  static LImageBuffer icon;
  return SharedIcon(icon, kStockTilePlayIconResource);
}

LImageBuffer* GetStockTilePlayOverlay() {
  static LImageBuffer overlay;
  return SharedIcon(overlay, kStockTilePlayOverlayResource);
}
