// LPositionMarker: a small control marking a playback position along its
// width; a move repaints only the bands around the old and the new mark.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/control/Control.h"

class LPositionProvider {
 public:
  virtual ~LPositionProvider() = default;
  virtual int64_t Duration() const = 0;
  virtual int64_t Position() const = 0;
};

// round((width - 1) position / duration), halves away from zero, in 128-bit
// arithmetic; 0 without a positive duration.
int32_t PositionMarkerX(int32_t width, int64_t position, int64_t duration);

class LPositionMarker : public LControl {
 public:
  explicit LPositionMarker(LPositionProvider* provider) : provider_(provider) {}
  void Update();
  void Paint(LDrawContext& context) override;
  // The band a mark at x repaints: (4 height / 3) wide, centred on x.
  LRect BandAt(int32_t x) const;

  int32_t markerX = -1;
  int32_t pendingX_ = -1;  // the new mark, stored by the next paint
  LRect lastInvalidated[2];

 private:
  LPositionProvider* provider_;
};
