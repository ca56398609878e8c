// The spin boxes of element dialogs: the text panel (a panel with the text
// attributes of a text element that reacts to a click as a whole), the
// spin frame (a text panel holding an up arrow 1, a down arrow 2 and a
// numeric text field 3, framed) and the number spin (a spin frame keeping a
// double with a step, a maximum and a minimum).
#pragma once

#include <cstdint>

#include "ui/element/Panel.h"

class LTextPanel : public LPanel {
 public:
  LTextPanel(LPanel* parent, int32_t id, const LFloatRect& rect);
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  int32_t HandleTextPanelRequest(LElementRequest& request);

  bool enabled = true;
  char16_t text[260] = {};
  LTextFormat format;
  uint32_t disabledBackground = 0x404040;
  uint32_t disabledBorder = 0x303030;
  uint32_t glyphColour = 0xEBEBEB;
  uint32_t disabledGlyphColour = 0x878787;
  uint32_t textColour = 0xFFFFFF;
  uint32_t disabledTextColour = 0xA0A0A0;
  bool focused = false;
  bool focusCueAllowed = false;
  float textHeight = 0;
  LFontSpec font;
  bool pressed = false;
};

inline constexpr int32_t kSpinUpId = 1;
inline constexpr int32_t kSpinDownId = 2;
inline constexpr int32_t kSpinTextId = 3;

class LSpinFrame : public LTextPanel {
 public:
  LSpinFrame(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  void Relayout() override { LayoutChildren(); }
  void LayoutChildren();

  uint64_t upHandle = 0, downHandle = 0, textHandle = 0;
};

class LNumberSpin : public LSpinFrame {
 public:
  using LSpinFrame::LSpinFrame;
  int32_t HandleRequest(LElementRequest& request) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  // 0.002 to 1.0 by 0.1, at 1.0.
  void SetFractionRange();
  void ShowValue();

  double value = 0.0;
  double step = 1.0;
  double maximum = 1.7976931348623157e308;
  double minimum = -1.7976931348623157e308;
};
