/*
 * Keeps the buttons in the order they were added and does hit testing and placement by arithmetic
 * alone, without a window.
 */
#include "ui/control/PopupButtonBar.h"

#include <algorithm>

bool LPopupButtonBar::AddButton(uint16_t command, int32_t pngResource, const std::u16string& tooltip) {
  if (count_ >= kPopupBarSlots) return false;
  buttons_[count_++] = {command, pngResource, tooltip};
  return true;
}

uint16_t LPopupButtonBar::CommandAt(int32_t x, int32_t buttonSize) const {
  if (buttonSize <= 0 || x < 0) return 0;
  const int32_t i = x / buttonSize;
  return i < count_ ? buttons_[i].command : 0;
}

LRect PlacePopupBar(const LPopupBarMetrics& m, int32_t buttons, int32_t xOffset, const LRect& anchor,
                    int32_t pointerX, int32_t pointerY, bool above) {
  // Clears the lowest bit: 27 becomes 26, so s / 2 is exact.
  const int32_t s = m.buttonSize & ~1;
  const int32_t w = buttons * s, h = s;
  int32_t x = anchor.left + m.gapX + xOffset;
  if (x + w > anchor.right) x = pointerX - m.gapX - w;
  int32_t y = above ? std::max(pointerY - s / 2, anchor.top) - h : anchor.top - m.lineY;
  // Applied last, so the bottom limit wins over the position chosen above.
  y = std::min(y, anchor.bottom - h);
  return {x, y, x + w, y + h};
}
