// The two children of a spin box besides the frame: the arrow button that
// paints an up or down triangle, and the numeric text field, an edit that
// keeps only decimal numbers (an optional '-', digits, at most one '.').
#pragma once

#include <cstdint>
#include <string>

#include "ui/element/ButtonElement.h"
#include "ui/element/EditElement.h"

class LSpinArrowElement : public LButtonElement {
 public:
  using LButtonElement::LButtonElement;
  void Paint(LDrawContext& context) override;
  // 0x0E000164 sets the direction (0 up, else down).
  int32_t HandleRequest(LElementRequest& request) override;

  int32_t direction = 0;
};

class LNumericTextElement : public LEditElement {
 public:
  using LEditElement::LEditElement;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  // A paste that leaves no number is undone.
  void Paste() override;

  // Takes the text when it is a non-empty number; either way the caret goes
  // to the end and the field repaints.
  void SetNumberText(const std::u16string& value);
  // Puts an earlier text back, caret clamped.
  void RestoreText(const std::u16string& saved);
};

// The text of a double with two decimals ("3.14").
std::u16string FormatTwoDecimals(double value);
