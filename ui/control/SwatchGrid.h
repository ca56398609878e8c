// The colour picker's palette: 35 round swatches in five rows of seven
// inside a panel of windowless elements.
#pragma once

#include <cstdint>

#include "ui/element/ButtonElement.h"
#include "ui/element/Panel.h"

inline constexpr int32_t kSwatchPanelId = 2001;
inline constexpr int32_t kFirstSwatchId = 1010;
inline constexpr int32_t kSwatchRows = 5;
inline constexpr int32_t kSwatchColumns = 7;
inline constexpr int32_t kSwatchCount = kSwatchRows * kSwatchColumns;

class LSwatchElement final : public LButtonElement {
 public:
  LSwatchElement(LPanel* parent, int32_t id);
  void Paint(LDrawContext& context) override;

  uint8_t selected = 0;
  int32_t colour = 0xFFFFFF;  // COLORREF
};

class LSwatchPanel final : public LPanel {
 public:
  explicit LSwatchPanel(LPanel* parent);
  // Creates the 35 swatches in row order with the palette's colours, then
  // lays them out.
  void Init() override;
  void Relayout() override;
  LSwatchElement* Swatch(int32_t index) const;
};

// The palette, row by row (COLORREF).
int32_t SwatchPaletteColour(int32_t index);

// Makes a swatch (white) at the end of the panel's children and registers
// it; null when memory runs out.
LSwatchElement* CreateSwatchElement(LPanel* panel, int32_t id);
// Makes the palette panel at the end of the parent's children, registers
// it and initialises it.
LSwatchPanel* CreateSwatchPanel(LPanel* parent);
// Five rows of seven swatches (5.5 × 2.3 dialog cells, gaps 0.5 across and
// 0.25 down), each row centred in the panel's width.
void LayoutSwatchGrid(LSwatchPanel* panel);

// The circle of a swatch in its rectangle: centred, radius half the smaller
// side less w.
struct LSwatchCircle {
  float cx, cy, radius;
};
LSwatchCircle SwatchCircleIn(const LFloatRect& rect, float w);
// Fills the circle in the swatch's colour, rings it in light grey and, when
// selected, again in black w wide (w: a third of a dialog unit across).
void PaintSwatch(LSwatchElement& swatch, LDrawContext& context);
