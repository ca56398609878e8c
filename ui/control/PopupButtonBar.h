// LPopupButtonBar: a borderless strip of up to five square image buttons
// shown beside the pointer (such as "Split Clip"); a clicked button's
// command goes to the window that opened it, and the bar closes when it
// loses activation.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"

inline constexpr int32_t kPopupBarSlots = 5;

struct LPopupButton {
  uint16_t command = 0;
  int32_t pngResource = 0;
  std::u16string tooltip;
};

// Where the bar goes: S-pixel buttons (18 dialog units, even), n of them;
// beside the pointer right of the anchor's left edge, flipped left of the
// pointer when it would end beyond the anchor's right edge; above or below.
struct LPopupBarMetrics {
  int32_t buttonSize = 0;
  int32_t gapX = 0;   // 12 horizontal dialog units in pixels
  int32_t lineY = 0;  // 1 vertical dialog unit in pixels
};
LRect PlacePopupBar(const LPopupBarMetrics& metrics, int32_t buttons, int32_t xOffset, const LRect& anchor,
                    int32_t pointerX, int32_t pointerY, bool above);

class LPopupButtonBar {
 public:
  // Ignored when all five slots are used; false then.
  bool AddButton(uint16_t command, int32_t pngResource, const std::u16string& tooltip);
  int32_t Count() const { return count_; }
  const LPopupButton& Button(int32_t i) const { return buttons_[i]; }
  // The command of the button under x within a bar of S-pixel buttons; 0 for none.
  uint16_t CommandAt(int32_t x, int32_t buttonSize) const;

 private:
  LPopupButton buttons_[kPopupBarSlots];
  int32_t count_ = 0;
};
