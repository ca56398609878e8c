// The zoom strip as a child dialog: it makes the scroll bar, the "Show
// entire region", zoom-to-selection, zoom out and zoom in buttons and the
// zoom slider, places them along its width, and hands their commands and
// scrolls to the LZoomBar model, whose states it shows again.
#pragma once

#include <cstdint>

#include "ui/control/ZoomBar.h"
#include "ui/window/ChildDialog.h"

inline constexpr int32_t kZoomScrollBarId = 7006;
inline constexpr int32_t kZoomSliderId = 7004;

// Dialog units the layout needs, in pixels of the window.
struct LZoomBarUnits {
  int32_t y13 = 0, y15 = 0, y16 = 0, x60 = 0, x100 = 0, x160 = 0;
};

struct LZoomBarPlaces {
  LRect scroll, entire, selection, zoomOut, slider, zoomIn;
};

// Buttons are B wide (B = H, or 13 vertical units when H is taller than
// 16); the zoom group takes F = min(160 units, W), or 100 units when that
// leaves the scroll bar less than 60; the scroll bar fills the rest on the
// left. The slider is 15 units high, centred.
LZoomBarPlaces ZoomBarPlaces(int32_t left, int32_t top, int32_t width, int32_t height, const LZoomBarUnits& units,
                             bool withSelection);

class LZoomBarWindow : public LChildDialog, public LZoomBar {
 public:
  LZoomBarWindow(LRulerView* ruler, LZoomBarListener* listener, LRulerView* secondRuler);

  void OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void StartTimer(uint64_t id, uint32_t ms) override;
  void KillTimer(uint64_t id) override;
  void SendToParent(uint32_t message) override;

  // Shows the model's slider, scroll and enable states on the controls.
  void ShowStates();
  LZoomBarUnits Units();
};
