// The "Edit Gradient" dialog's two controls: LGradientDirectionEditor, the
// box in which the start point and the arrow tip are dragged (snapping to
// the corners, edge midpoints and centre), and LGradientStopBar, the
// vertical gradient bar with a marker per stop (at most 18) that are added
// by clicking, dragged, selected and removed with the right button. Both
// send WM_APP + 200 + code to their owner window.
#pragma once

#include <cstdint>

#include "ui/control/Control.h"

inline constexpr int32_t kMaxGradientBarStops = 18;

class LGradientDirectionEditor : public LBufferedControl {
 public:
  // Snaps a point (fractions of the inner box) to the nine grid points when
  // both coordinates lie within 10 pixels of one.
  void Snap(float* x, float* y) const;

  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;

  float startX = 0, startY = 0, endX = 1, endY = 1;
  PlatformWindow ownerWindow = 0;
  int32_t codeBegin = 3011, codeChanged = 3012, codeEnd = 3013;
  int32_t hoverPart = 0;  // 1 start, 2 end
  int32_t dragPart = 0;
  uint32_t background = 0xF0F0F0;
};

struct LBarStop {
  LBarStop* next = nullptr;
  float position = 0;
  uint32_t colour = 0;  // COLORREF
  uint8_t alpha = 255;
};

class LGradientStopBar : public LBufferedControl {
 public:
  ~LGradientStopBar() override;
  // Empties the stops, hover, selection and drag.
  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  void Clear();
  int32_t StopCount() const;
  // The position for a pointer y, unclamped.
  float PositionAt(int32_t y) const;

  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;

  LBarStop* stops = nullptr;
  LBarStop* hover = nullptr;
  LBarStop* selected = nullptr;
  bool dragging = false;
  uint32_t newColour = 0;
  uint8_t newAlpha = 255;
  PlatformWindow notifyWindow = 0;
  int32_t codeBegin = 3014, codeChanged = 3015, codeEnd = 3016, codeRemoved = 3017;
  uint32_t background = 0xF0F0F0;

 private:
  void Send(int32_t code) const;
};
