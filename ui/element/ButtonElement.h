// LButtonElement: the push button drawn in four layers (background,
// content, border, focus cue) with a text, an image, or an image and a
// text as content; checked and pressed look alike, disabled wins.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "ui/element/TextElement.h"

class LButtonElement : public LTextElement {
 public:
  LButtonElement(LPanel* parent, int32_t id, const LFloatRect& rect);

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;

  void PaintBackground(LDrawContext& context);
  void PaintText(LDrawContext& context);
  void PaintImage(LDrawContext& context);
  void PaintImageAndText(LDrawContext& context);
  void PaintBorder(LDrawContext& context);
  void PaintFocusCue(LDrawContext& context);
  // The fitted, centred rectangle of the image to draw; empty without one.
  LFloatRect ImageRect();
  // The hover image while hovered when there is a usable one, else the normal.
  LImageBuffer* CurrentImage();
  // Copies the images in (the hover one may be null).
  bool SetImages(const LImageBuffer& normal, const LImageBuffer* hover);

  uint32_t backgroundNormal = 0x646464;
  uint32_t backgroundHover = 0x7D7D7D;
  uint32_t backgroundPressed = 0x404040;
  bool checked = false;
  int32_t contentAlignment = 1;
  float imageScale = 0.8f;
  LImageBuffer image;
  LImageBuffer hoverImage;
  bool hasHoverImage = false;
};

bool IsUsableImage(const LImageBuffer& image);
// The accept button of a panel: id 1, "OK", in the accent colours.
LButtonElement* MakeAcceptButton(LPanel* panel);
// A button element with the caption, linked, registered and initialised.
LButtonElement* CreateButtonElement(LPanel* panel, int32_t id, const LFloatRect& rect, const char16_t* caption);
