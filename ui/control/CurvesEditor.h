// LCurvesEditor: a tone curve edited over the histogram of one channel.
// A click on an empty spot adds a point, a point is dragged between its
// neighbours, the right button or Delete removes it (a curve keeps at least
// two points). Edits reach the owner through an LEditListener.
#pragma once

#include <cstdint>

#include "effects/CurveTable.h"
#include "frame/ImageBuffer.h"
#include "ui/control/Control.h"

class LEditListener;

// Histogram tables: luminance, red, green, blue.
struct LChannelHistograms {
  uint32_t counts[4][256] = {};
};

// Counts a 32-bit BGRA frame into the four tables (luminance is the mean
// of the three channels); any other pixel format leaves them empty.
void CountHistograms(LChannelHistograms* histograms, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t stride, int32_t pixelFormat);

class LCurvesEditor : public LBufferedControl {
 public:
  LCurvesEditor(int32_t channel, LEditListener* listener);

  // The index of the point within 10 pixels of (x, y) (the first of equals),
  // or -1.
  int32_t HitTest(int32_t x, int32_t y) const;
  void SetHistograms(const LChannelHistograms& tables);

  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnRButtonDown(int32_t x, int32_t y) override;
  bool OnKeyDown(uint32_t keyFlags) override;
  void Draw(LDrawContext& context) override;

  LCurveTable spareCurve;
  LCurveTable curve;
  int32_t channel;
  int32_t selected = -1;
  int32_t hover = -1;
  bool dragging = false;
  int32_t dragMinX = 0;
  int32_t dragMaxX = 255;
  LEditListener* listener;
  LChannelHistograms histograms;
  // The histogram, grid and frame as last drawn; redrawn after
  // SetHistograms or a size change.
  LImageBuffer backdrop;
  bool backdropValid = false;

 private:
  void DrawBackdrop(LDrawContext& context, bool enabled);
  int32_t PointCount() const;
  bool RemovePoint(int32_t index);
  void ComputeDragLimits();
};
