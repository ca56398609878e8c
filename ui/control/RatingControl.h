// LRatingControl: up to five stars for the metadata tags dialog. The pointer
// previews the rating while hovered, a press or release sets it, and each
// change reaches the owner as command 163.
#pragma once

#include <cstdint>

#include "ui/control/Control.h"
#include "ui/draw/InterfaceBitmap.h"

inline constexpr int32_t kRatingControlId = 163;

class LRatingControl : public LControl {
 public:
  // The stars under the pointer x: x / cellWidth + 1 (toward zero), held
  // within 0..count.
  int32_t RatingAt(int32_t x) const;

  void Paint(LDrawContext& context) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

  uint8_t value = 0;
  uint8_t hoverValue = 0;
  LStateBitmap filledImage;
  LStateBitmap emptyImage;
  LStateBitmap hoverImage;
  int32_t controlId = kRatingControlId;
  uint8_t count = 5;
  int32_t cellWidth = 16;
  int32_t cellHeight = 16;
  bool hot = false;
  bool dark = false;
  uint32_t background = 0xF0F0F0;
  // Commands sent to the owner (tests without a window count them).
  int32_t commands = 0;

 private:
  bool Enabled() const;
  void Report();
};

// Measures the cells (8 vertical dialog units of the owner), sets id 163,
// five stars and rating 0, then attaches to the owner's item 163.
void CreateRatingControl(LRatingControl* control, LWindow* owner);
