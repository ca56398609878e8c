// LPositionOverlay: drags the picture inside the preview. The drag shows as
// a moving frame with guide lines and snaps to the centre and to the
// previous position (Shift turns both off). Offsets are fractions of the
// picture size in [-1, 1]. LBandMarker only draws a thin band across the
// picture.
#pragma once

#include <cstdint>

#include "ui/preview/PreviewOverlay.h"

class LPositionOverlay;

class LPositionOverlayListener {
 public:
  virtual ~LPositionOverlayListener() = default;
  virtual void OnPositionChanging(LPositionOverlay& overlay) = 0;
  virtual void OnPositionChanged(LPositionOverlay& overlay, int32_t x, int32_t y) = 0;
};

inline constexpr double kOverlaySnap = 0.05;
// v limited to [-1, 1]; unless free, snapped to 0, then to the reference.
double SnapOverlayOffset(double v, double reference, bool free);

class LPositionOverlay : public LPreviewOverlay {
 public:
  bool OnPress(int32_t x, int32_t y) override;
  bool OnRelease(int32_t x, int32_t y) override;
  bool OnCancel() override;
  bool OnDrag(int32_t x, int32_t y) override;
  void OnSetCursor() override {}
  void DrawOverlay(LDrawContext& context, const LRect& picture) override;
  // The moved frame as the last draw placed it.
  LRect MovedFrame() const;

  LPositionOverlayListener* listener = nullptr;
  bool lockX = false, lockY = false;
  LRect picture;
  float refX = 0, refY = 0;
  float offX = 0, offY = 0;
  bool active = false;
  int32_t pressX = 0, pressY = 0;
  LRect pressRect;
  int32_t lastX = INT32_MIN, lastY = INT32_MIN;
  bool moved = false;
  uint32_t cursor = 32512;  // the arrow; the size-all cursor while dragging
};

class LBandMarker : public LPreviewOverlay {
 public:
  void DrawOverlay(LDrawContext& context, const LRect& picture) override;
  // The band for a picture, as drawn.
  LRect BandIn(const LRect& picture) const;
  double position = 0.5, from = 0, to = 1, thickness = 0.01;
  bool vertical = false;
};
