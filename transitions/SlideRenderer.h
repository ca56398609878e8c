// Slide (id 35) and Bounce (id 41): clip A slides from the centre to an end
// place while clip B slides from a start place to the centre, B over A;
// Slide eases the motion, Bounce replaces the ease with damped bounces.
// Drawn on the CPU; BGRA32 only.
#pragma once

#include <cstdint>

#include "transitions/TransitionRenderer.h"
#include "transitions/WrappedTransitionRenderer.h"

// Percent places per axis: 0 one frame before, 50 centred, 100 one frame
// after (y grows downwards).
struct LSlideParams {
  int32_t bStartX = 100;
  int32_t bStartY = 50;
  int32_t aEndX = 50;
  int32_t aEndY = 50;
  uint8_t flag = 0;
  int32_t easeMode = 0;  // 0 none, 1 ease in, 2 ease out, 3 both
};

// "A-end-x A-end-y B-start-x B-start-y flag ease"; all six or the defaults.
// Places are kept within -1000..1100 so that pixel offsets stay in range.
LSlideParams ParseSlideParams(const char16_t* text);
// The bounce count of a Bounce text (the seventh number), 3 when missing;
// a count of -1 or less counts as 1.
int32_t ParseBounceCount(const char16_t* text);
// The eased time of t for an ease mode, within 0..1.
double SlideEasedTime(double t, int32_t easeMode);

class LSlideMotion : public LTransitionRenderer {
 public:
  explicit LSlideMotion(const LSlideParams& params) : params_(params) {}
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double t) override;
  // The place of clip A (or B) at t in units: -2 .. 2, one unit half the
  // frame's width or height.
  void PositionAt(double t, bool clipA, double* x, double* y) const;

  void SetBounce() {
    bounce_ = true;
    params_.easeMode = 0;
  }

 private:
  LSlideParams params_;
  bool bounce_ = false;
};

// The wrapper of a Slide: its inner object is the slide motion.
class LSlideRenderer : public LWrappedTransitionRenderer {
 public:
  explicit LSlideRenderer(const LSlideParams& params);
  LSlideMotion* Motion() const { return static_cast<LSlideMotion*>(Inner()); }
};

class LBounceRenderer : public LSlideRenderer {
 public:
  explicit LBounceRenderer(const char16_t* text);
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double t) override;
  int32_t Count() const { return count_; }

 private:
  int32_t count_;
};

// The motion progress a Bounce hands to the slide at t: 1 - h, where h
// falls from 1 in count arches of shrinking height.
double BounceProgress(double t, int32_t count);
