// LLevelsEditor: input black point, gamma and white point of a levels
// setting, as three markers dragged along the bottom of a histogram. The
// listener hears OnEditBegin on the press and OnEditEnd on the release;
// the owner reads the new values then.
#pragma once

#include <cstdint>

#include "effects/LevelsCurve.h"
#include "ui/control/Control.h"
#include "ui/control/CurvesEditor.h"

class LEditListener;

inline constexpr int32_t kLevelsMarkerBlack = 0;
inline constexpr int32_t kLevelsMarkerGamma = 1;
inline constexpr int32_t kLevelsMarkerWhite = 2;

class LLevelsEditor : public LBufferedControl {
 public:
  LLevelsEditor(int32_t channel, LEditListener* listener);

  // The marker at (x, y): kLevelsMarker*, or -1.
  int32_t HitTest(int32_t x, int32_t y) const;
  // Copies the values and the table when any of the five differs.
  void SetLevels(const LLevelsCurve& values);
  void SetHistograms(const LChannelHistograms& tables);

  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;

  LLevelsCurve levels;
  int32_t channel;
  int32_t selected = -1;
  int32_t hover = -1;
  bool dragging = false;
  uint8_t dragMin = 0;
  uint8_t dragMax = 255;
  LEditListener* listener;
  LChannelHistograms histograms;
  // How many shapes the last Draw painted (0 when the control is too small).
  int32_t drawnShapes = 0;

 private:
  void InvalidateMarkers();
};
