// The hint box: a label drawn as a white box with a soft shadow and a black
// frame, created hidden with id -1, which reports the size that fits its
// text inside its parent (wrapping when the text is wider than the parent).
#pragma once

#include <cstdint>

#include "ui/element/LabelElement.h"

class LHintBoxElement : public LLabelElement {
 public:
  LHintBoxElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  // The box that fits the text within the parent's rectangle.
  void FitSize(float* width, float* height);
};

LHintBoxElement* CreateHintBoxElement(LPanel* panel);
