// LVolumePanSlider: the thin volume or pan slider of a track header. The
// value runs 0..1 (pan: 0 full left, 0.5 centre, 1 full right); it is shown
// in a tooltip while dragged and reported while changing and once for undo
// when the drag ends. Pan snaps to the centre unless Shift is held.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "ui/control/Control.h"

class LVolumePanSlider;

class LVolumePanListener {
 public:
  virtual ~LVolumePanListener() = default;
  virtual void OnValueChanging(LVolumePanSlider& slider) = 0;
  virtual void OnValueChanged(LVolumePanSlider& slider, double before) = 0;
};

// "Volume: 25%", "Pan: Center", "Pan: 2% Right", "Pan: 50% Left".
std::u16string VolumePanText(double value, bool panMode);
// The value for a pointer x on a slider of the width (hundredths, 0..1).
double VolumePanValueAt(int32_t x, int32_t width, bool panMode, bool shiftDown);
// The thumb rectangle for the value.
LRect VolumePanThumb(double value, int32_t width, int32_t height);

class LVolumePanSlider : public LBufferedControl {
 public:
  explicit LVolumePanSlider(bool pan) : panMode(pan) {}

  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnLButtonDblClk(int32_t x, int32_t y) override { OnLButtonDown(x, y); }
  void Draw(LDrawContext& context) override;

  // Shift as the drag sees it; tests set it.
  virtual bool ShiftDown() const;

  double lastNotified = -1.0;
  double value = 0.5;
  double dragStart = -1.0;
  bool dragging = false;
  LVolumePanListener* listener = nullptr;
  bool panMode;
  bool hover = false;
  LRect thumb;
  std::u16string tipText;  // shown beside the thumb while dragging
};
