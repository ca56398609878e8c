// The drag-a-rectangle control of the Slide, Bounce and Zoom dialogs: a
// 3 x 3 grid whose centre cell is the frame, a cell-sized rectangle placed
// anywhere on it (snapping to the thirds within 2 pixels unless SHIFT is
// held) and an arrow showing the clip's motion. The position is kept as
// percentages of the travel (0..100 per axis), or for the Zoom variant as
// slider values (-100..100, x right and y down positive).
#pragma once

#include <cstdint>
#include <string>

#include "ui/control/Control.h"

// The notice a picker sends its owner after a drag moved it: the private
// message 0x80C8 + this code, wParam the picker.
inline constexpr uint32_t kPickerMovedCode = 4000;

// The tips of the pickers of clip A's end place and clip B's start place.
inline constexpr const char16_t* kFirstClipPickerTip =
    u"Move this rectangle to where you would like the first clip of the transition to be at the end of the "
    u"transition.";
inline constexpr const char16_t* kSecondClipPickerTip =
    u"Move this rectangle to where you would like the second clip of the transition to be at the beginning of the "
    u"transition.";

class LRectanglePicker : public LBufferedControl {
 public:
  LRectanglePicker(std::u16string tip, bool arrowOutward, bool zoomValues = false);
  ~LRectanglePicker() override;

  // The rectangle from the percentages (width and height the control's).
  void LayoutFromPercent();
  // Zoom variant: the slider values held in x and y become percentages
  // first, then the layout.
  void LayoutFromValues();
  // Zoom variant: the slider values of the rectangle's place.
  int32_t ValueX() const;
  int32_t ValueY() const;

  void Draw(LDrawContext& context) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnMouseLeave() override;
  bool OnKeyDown(uint32_t keyFlags) override;
  bool OnKeyUp(uint32_t key) override;

  int32_t x = 50, y = 50;  // percentages, or the Zoom variant's slider values before a layout
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t guideX = -1, guideY = -1;
  bool dragging = false;
  bool hover = false;
  // SHIFT as the last key message or mouse move saw it.
  bool shiftHeld = false;
  std::u16string tip;

 private:
  void MoveTo(int32_t mx, int32_t my);
  void Repaint();

  bool arrowOutward_;
  bool zoomValues_;
  int32_t grabX_ = 0, grabY_ = 0;
  int32_t lastX_ = 0, lastY_ = 0;
};
