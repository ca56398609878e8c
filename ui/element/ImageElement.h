// LImageElement: a picture fitted into the rectangle keeping its aspect
// ratio, centred, drawn with the element's opacity.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "ui/element/TextElement.h"

class LImageElement : public LTextElement {
 public:
  LImageElement(LPanel* parent, int32_t id, const LFloatRect& rect);

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  // Loads the picture from a regular file only (never waiting on a FIFO or a
  // device); false and an empty picture otherwise.
  bool LoadFromFile(const char16_t* path);
  // The rectangle the picture is drawn in; empty without one.
  LFloatRect FittedRect() const;

  LImageBuffer image;
  float opacity = 1.0f;
  char16_t path[260] = {};
};

// True when the path names a regular file: opened without blocking, then
// judged by its status.
bool IsRegularImageFile(const char16_t* path);
// The time limit in milliseconds of loading an image element's picture.
inline constexpr uint32_t kImageElementLoadLimit = 3000;
