// The check box of element forms: a square box with a tick and its text
// beside it; a release on it toggles it (when enabled) and notifies.
#pragma once

#include <cstdint>

#include "ui/element/TextElement.h"

class LCheckBoxElement : public LTextElement {
 public:
  LCheckBoxElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  virtual void PaintTick(LDrawContext& context);
  // The box and text rectangles for the text's height (0 without text).
  void LayoutBox(float textHeight);
  // The release: focus, toggle when enabled, notify.
  void OnRelease(bool toggles);

  bool checked = false;
  uint32_t hotBoxColour = 0x404040;
  uint32_t glyphColour = 0xFFFFFF;
  uint32_t disabledGlyphColour = 0x7D7D7D;
  LFloatRect boxRect;
  LFloatRect textRect;
  bool boxPressed = false;
};
