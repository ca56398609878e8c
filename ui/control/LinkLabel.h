// Text labels in "LPC" windows, and link labels: with a click target set a
// link label underlines itself and shows the hand under the mouse, and a
// press tells the target its command id.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "ui/control/Control.h"

class LLabel : public LControl {
 public:
  LLabel();
  void Paint(LDrawContext& context) override { PaintBufferedGdi(context); }
  void Draw(LDrawContext& context) override;

  std::u16string text;
};

// What a link label calls on a click.
class LLinkClickTarget {
 public:
  virtual ~LLinkClickTarget() = default;
  virtual void OnLinkClicked(int32_t commandId) = 0;
};

class LLinkLabel : public LLabel {
 public:
  LLinkLabel();
  // Restores the cursor of construction, frees the font, unbinds the window.
  ~LLinkLabel() override;

  // Binds to the item; the command id is the item id; the font is the
  // owner's, 9 dialog units high.
  void AttachLink(LWindow* ownerWindow, int32_t itemId, LLinkClickTarget* target);
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;

  LLinkClickTarget* clickTarget = nullptr;
  int32_t commandId = 0;
  PlatformGdiObject font = 0;
  bool fillBackground = true;
  uint32_t backgroundColour = 0xF0F0F0;
  bool customTextColour = false;
  uint32_t textColour = 0;
  bool dark = false;
  bool hover = false;

 private:
  // Makes the font again with the underline as asked, when it differs.
  void SetUnderline(bool underline);
  uint32_t savedCursor_ = 0;
};
