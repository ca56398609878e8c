/*
 * Builds, places and paints a panel of round colour swatches. Init creates a child element for
 * each palette entry under consecutive ids, gives it its colour and then lays out the grid. The
 * layout finds the children again by those ids, row by row, and sets their rectangles, from which
 * painting derives the circles. Relayout repeats only the placement, so colours and selection are
 * kept.
 */
#include "ui/control/SwatchGrid.h"

#include <algorithm>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/draw/DrawContext.h"

namespace {

// Greys, then four rows of hues from deep to pale.
constexpr int32_t kPalette[kSwatchCount] = {
    0x000000, 0x404040, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xE0E0E0, 0xFFFFFF,
    0x000080, 0x004080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
    0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
    0x8080FF, 0x80C0FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF,
    0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF,
};

// A COLORREF holds red in its low byte while GDI+ wants it in bits 16 to 23, so red and blue
// change places and full alpha is added: 0x0080FF becomes 0xFFFF8000.
uint32_t Argb(int32_t colourRef) {
  const uint32_t c = static_cast<uint32_t>(colourRef);
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

}  // namespace

int32_t SwatchPaletteColour(int32_t index) { return index >= 0 && index < kSwatchCount ? kPalette[index] : 0xFFFFFF; }

LSwatchElement::LSwatchElement(LPanel* parent, int32_t id) : LButtonElement(parent, id, LFloatRect{}) {}

void LSwatchElement::Paint(LDrawContext& context) { PaintSwatch(*this, context); }

LSwatchPanel::LSwatchPanel(LPanel* parent) : LPanel(parent, kSwatchPanelId) {}

void LSwatchPanel::Init() {
  for (int32_t i = 0; i < kSwatchCount; ++i) {
    LSwatchElement* swatch = CreateSwatchElement(this, kFirstSwatchId + i);
    // A swatch that could not be created is passed over, and the rest are still made.
    if (swatch) swatch->colour = SwatchPaletteColour(i);
  }
  LayoutSwatchGrid(this);
}

void LSwatchPanel::Relayout() { LayoutSwatchGrid(this); }

// Walks the children and matches ids. The cast relies on only swatches having ids from this range
// in the panel.
LSwatchElement* LSwatchPanel::Swatch(int32_t index) const {
  for (LElement* e = firstChild; e; e = e->nextSibling) {
    if (e->id == kFirstSwatchId + index) return static_cast<LSwatchElement*>(e);
  }
  return nullptr;
}

LSwatchElement* CreateSwatchElement(LPanel* panel, int32_t id) {
  auto* swatch = new (std::nothrow) LSwatchElement(panel, id);
  if (!swatch) {
    OnAllocationFailure();
    return nullptr;
  }
  if (panel) panel->AppendChild(swatch);
  swatch->handle = GetElementTable()->Add(swatch);
  // Runs last, once the element is in the panel's list and has its handle.
  swatch->Init();
  return swatch;
}

LSwatchPanel* CreateSwatchPanel(LPanel* parent) {
  auto* panel = new (std::nothrow) LSwatchPanel(parent);
  if (!panel) {
    OnAllocationFailure();
    return nullptr;
  }
  if (parent) parent->AppendChild(panel);
  panel->handle = GetElementTable()->Add(panel);
  // Creates the swatches as children and places them from the panel's rectangle.
  panel->Init();
  return panel;
}

void LayoutSwatchGrid(LSwatchPanel* panel) {
  if (!panel) return;
  const float width = static_cast<float>(panel->CharsToPixelsX(5.5f));
  const float height = static_cast<float>(panel->LinesToPixelsY(2.3f));
  const float columnGap = static_cast<float>(panel->CharsToPixelsX(0.5f));
  const float rowGap = static_cast<float>(panel->LinesToPixelsY(0.25f));
  // There is one gap fewer than columns. If 7 columns are 44 wide with gaps of 4, the row takes
  // 332, and in a panel 400 wide it starts 34 from the left; a panel narrower than the row starts
  // it at its left edge.
  const float rowWidth = kSwatchColumns * width + (kSwatchColumns - 1) * columnGap;
  // The stretch cells on either side share what the row leaves.
  const float left = panel->rect.left + std::max(0.0f, (panel->Width() - rowWidth) / 2);
  for (int32_t row = 0; row < kSwatchRows; ++row) {
    const float top = panel->rect.top + row * (height + rowGap);
    for (int32_t column = 0; column < kSwatchColumns; ++column) {
      LSwatchElement* swatch = panel->Swatch(row * kSwatchColumns + column);
      // A missing swatch leaves its place empty and the others keep theirs.
      if (!swatch) continue;
      const float x = left + column * (width + columnGap);
      swatch->rect = LFloatRect{x, top, x + width, top + height};
    }
  }
}

// Taking w off the radius leaves room for a ring of that width, half of which lies outside the
// outline. A 40 by 30 rectangle with w 3 gives radius 12, and the ring reaches 13.5 of the
// available 15.
LSwatchCircle SwatchCircleIn(const LFloatRect& rect, float w) {
  const float width = rect.right - rect.left, height = rect.bottom - rect.top;
  return {rect.left + width / 2, rect.top + height / 2, std::min(width, height) / 2 - w};
}

void PaintSwatch(LSwatchElement& swatch, LDrawContext& context) {
  if (!context.graphics) return;
  const float w = static_cast<float>(swatch.CharsToPixelsX(1.0f)) * 0.33333334f;
  const LSwatchCircle c = SwatchCircleIn(swatch.rect, w);
  // A rectangle too small for the margin leaves no circle to draw.
  if (c.radius <= 0) return;
  const float x = c.cx - c.radius, y = c.cy - c.radius, d = 2 * c.radius;
  context.graphics->FillEllipse(LGpBrush::Solid(Argb(swatch.colour)), x, y, d, d);
  context.graphics->DrawEllipse(LGpPen::Of(0xFFC8C8C8u, 1.0f), x, y, d, d);
  // Drawn last so that the selection ring lies over the thin grey outline.
  if (swatch.selected) context.graphics->DrawEllipse(LGpPen::Of(0xFF000000u, w), x, y, d, d);
}
