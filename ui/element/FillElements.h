// The two plain painters: the colour fill (its rectangle in the background
// colour) and the line (a 1-pixel line across the vertical centre).
#pragma once

#include <cstdint>

#include "ui/element/Element.h"

class LColorFillElement : public LElement {
 public:
  using LElement::LElement;
  void Paint(LDrawContext& context) override;
};

class LLineElement : public LColorFillElement {
 public:
  using LColorFillElement::LColorFillElement;
  void Paint(LDrawContext& context) override;
  // 0x16000102 sets the line colour (a null value: white).
  int32_t HandleRequest(LElementRequest& request) override;

  uint32_t lineColour = 0x808080;
  float leftInset = 0;
  float rightInset = 0;
};
