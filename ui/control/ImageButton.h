// LImageButton: a small button showing an image on a coloured face that
// lights up under the pointer and reports a click (press and release inside
// its area) to a listener with its control id; LToggleImageButton flips
// between two images on each click.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "ui/control/Control.h"
#include "ui/draw/InterfaceBitmap.h"

class LImageButtonListener {
 public:
  virtual ~LImageButtonListener() = default;
  virtual void OnImageButtonClick(int32_t controlId) = 0;
};

class LImageButton : public LBufferedControl {
 public:
  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  // A double click counts as a second press.
  void OnLButtonDblClk(int32_t x, int32_t y) override { OnLButtonDown(x, y); }
  void Draw(LDrawContext& context) override;
  virtual void DrawImage(LDrawContext& context);

  // The active area: the client rectangle unless customArea.
  const LRect& Area();
  bool Inside(int32_t x, int32_t y);

  bool hot = false, pressed = false, stretchImage = true, drawFrame = false, customArea = false;
  bool hoverHighlight = false;
  uint32_t faceColour = 0x303030, hotColour = 0x404040, pressedColour = 0x202020, frameColour = 0x808080;
  LBitmap image;
  LRect area;
  std::u16string tipText;
  LImageButtonListener* listener = nullptr;
  int32_t controlId = 0;
  bool tipShown = false;

 protected:
  void DrawBitmapIn(LDrawContext& context, const LBitmap& bitmap);
};

class LToggleImageButton : public LImageButton {
 public:
  void OnLButtonUp(int32_t x, int32_t y) override;
  void DrawImage(LDrawContext& context) override;
  bool toggled = false;
  LBitmap toggledImage;
};
