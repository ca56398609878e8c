// Static and clickable texts of element panels: the label (a text of at
// most 259 characters that never takes input or the focus), the string
// label (the same with a text of any length) and the link (a text element
// drawn underlined that hovers only over its drawn text and notifies its
// parent when clicked).
#pragma once

#include <cstdint>
#include <string>

#include "ui/element/TextElement.h"

class LLabelElement : public LElement {
 public:
  LLabelElement(LPanel* parent, int32_t id, const LFloatRect& rect);

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent&) override { return 0; }
  void Init() override;

  // The height in pixels of the text wrapped to width, in the label's font.
  virtual float MeasureHeight(float width);
  // The font size becomes that many dialog lines of the host, in pixels.
  void SetFontSizeUnits(float units);
  virtual const char16_t* Text() const { return text; }

  char16_t text[260] = {};
  uint32_t enabledColour = 0xFFFFFF;
  uint32_t disabledColour = 0xA0A0A0;
  LTextFormat format;
  bool enabled = true;
  LFontSpec font;
};

class LStringLabelElement : public LLabelElement {
 public:
  using LLabelElement::LLabelElement;
  int32_t HandleRequest(LElementRequest& request) override;
  const char16_t* Text() const override { return longText.c_str(); }

  std::u16string longText;
};

class LLinkElement : public LTextElement {
 public:
  LLinkElement(LPanel* parent, int32_t id, const LFloatRect& rect);

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  // The rectangle the text takes with the element's font and format.
  LFloatRect MeasureTextBox();

  char16_t linkText[260] = {};
  uint32_t normalColour = 0xFFFFFF;
  uint32_t hoverColour = 0xFFFFFF;
  uint32_t linkDisabledColour = 0xA0A0A0;
  bool linkHovered = false;
  LFloatRect hitBox;
  bool singleLine = false;
};

// The width in pixels of the text in the font, rounded up; 0 when empty.
int32_t MeasureTextWidthIn(const LFontSpec& font, const char16_t* text);
