// LTextElement: the base of every element that shows a caption in a font.
// It answers the common requests (caption, text format, colours, font,
// enabled and focus state, tooltip), turns a press and release on it into
// a notification of its parent, and takes its font size from the host's
// scale in Init.
#pragma once

#include <cstdint>

#include "ui/element/Element.h"

class LTextElement : public LElement {
 public:
  LTextElement(LPanel* parent, int32_t id, const LFloatRect& rect);

  // The caption in the text colour with the text format.
  void Paint(LDrawContext& context) override;
  // The tooltip requests, then the element's own.
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  // The font's size becomes one dialog line of the host in pixels (kept
  // while the host converts no units).
  void Init() override;

  int32_t HandleTextRequest(LElementRequest& request);
  uint32_t CurrentTextColour() const { return enabled ? textColour : disabledTextColour; }
  // Whether the parent panel has turned keyboard focus cues on.
  bool ParentShowsFocusCues() const;

  bool pressed = false;
  bool enabled = true;
  char16_t caption[260] = {};
  LTextFormat format;
  uint32_t disabledBackground = 0x404040;
  uint32_t disabledBorder = 0x303030;
  uint32_t labelColour = 0xEBEBEB;
  uint32_t textColour = 0xFFFFFF;
  uint32_t secondaryTextColour = 0x878787;
  uint32_t disabledTextColour = 0xA0A0A0;
  float floatProperty = 0;
  bool hasFocus = false;
  bool showsFocusFrame = false;
  LFontSpec font;
  char16_t tooltip[260] = {};
};

// Copies at most 259 characters of text (null: empty) into a 260-character
// buffer.
void CopyShortText(char16_t* target, const char16_t* text);
