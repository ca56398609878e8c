/*
 * Moves two clips across the frame in a straight line each. The text is parsed into percent
 * places, LSlideMotion eases the time, turns the places into units, and PlaceClip turns units into
 * whole pixels. A bounce reuses the same motion but feeds it a progress already shaped by
 * BounceProgress, with the ease switched off.
 */
#include "transitions/SlideRenderer.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/TransitionParams.h"

namespace {

// Far enough off the frame for any dialog place, near enough that
// (int)(x x 0.5 x W) fits.
int32_t ClampPlace(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1000, 1100)); }

// 0 gives -2, 50 gives 0 and 100 gives 2.
double Units(double percent) { return (percent * 4.0 - 200.0) * 0.01; }

// One clip placed by its offset in units: skipped when a whole frame away.
void PlaceClip(LImageBuffer& out, const LImageBuffer& clip, double x, double y, bool over) {
  // Two units are a full frame: x 1 on a clip 1920 wide is 960 pixels. The cast drops the fraction
  // toward zero.
  const int64_t dx = static_cast<int64_t>(x * 0.5 * clip.width), dy = static_cast<int64_t>(y * 0.5 * clip.height);
  if (std::llabs(dx) >= clip.width || std::llabs(dy) >= clip.height) return;
  if (over)
    BlendImageRectOver(out, clip, dx, dy);
  else
    CopyImageRect(out, clip, dx, dy);
}

}  // namespace

LSlideParams ParseSlideParams(const char16_t* text) {
  LSlideParams params;
  int64_t v[6];
  if (ScanTransitionInts(text, v, 6) < 6) return params;
  params.aEndX = ClampPlace(v[0]);
  params.aEndY = ClampPlace(v[1]);
  params.bStartX = ClampPlace(v[2]);
  params.bStartY = ClampPlace(v[3]);
  params.flag = v[4] != 0 ? 1 : 0;
  params.easeMode = static_cast<int32_t>(std::clamp<int64_t>(v[5], INT32_MIN, INT32_MAX));
  return params;
}

int32_t ParseBounceCount(const char16_t* text) {
  int64_t v[7];
  if (ScanTransitionInts(text, v, 7) < 7) return 3;
  // A count of -1 or less would leave no arch (or divide by zero).
  if (v[6] <= -1) return 1;
  return static_cast<int32_t>(std::min<int64_t>(v[6], 1000000));
}

double SlideEasedTime(double t, int32_t mode) {
  double s = t;
  if (mode == 1) {
    // Slow start: t 0.5 gives 0.23, and 1 is reached near t 0.95. Mode 2 mirrors it, with 0.77 at
    // t 0.5.
    s = -std::log(1.0 - t) * (1.0 / 3.0);
  } else if (mode == 2) {
    s = std::log(t) * (1.0 / 3.0) + 1.0;
  } else if (mode == 3) {
    // Each half has its own curve, and the factors 2.04 and 1.96 keep the logarithm's argument
    // near 0.02 at the middle instead of 0. The halves meet at about 0.49 and 0.51.
    if (t >= 0.5) {
      s = (std::log(2.04 * t - 1.0) * 0.25 + 1.0 + 1.0) * 0.5;
      s = s <= 0.5 ? 0.5 : (s >= 1.0 ? 1.0 : s);
    } else {
      s = std::log(1.0 - 1.96 * t) * -0.25 * 0.5;
      s = s <= 0.0 ? 0.0 : (s >= 0.5 ? 0.5 : s);
    }
  }
  // Catches NaN as well as the minus infinity that mode 2 gives at t 0; the plus infinity of mode
  // 1 at t 1 becomes 1 below.
  if (!(s > 0.0)) return 0.0;
  return s >= 1.0 ? 1.0 : s;
}

void LSlideMotion::PositionAt(double t, bool clipA, double* x, double* y) const {
  const double s = SlideEasedTime(t, params_.easeMode);
  if (clipA) {
    *x = Units(50.0 + (params_.aEndX - 50.0) * s);
    *y = Units(50.0 + (params_.aEndY - 50.0) * s);
  } else {
    *x = Units(params_.bStartX + (50.0 - params_.bStartX) * s);
    *y = Units(params_.bStartY + (50.0 - params_.bStartY) * s);
  }
}

bool LSlideMotion::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LSlideMotion::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double t) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format)) return false;
  // The moving clips may leave parts of the frame uncovered.
  out.Clear();
  double x, y;
  PositionAt(t, true, &x, &y);
  PlaceClip(out, a, x, y, false);
  PositionAt(t, false, &x, &y);
  PlaceClip(out, b, x, y, !bounce_);
  return out.IsValid();
}

LSlideRenderer::LSlideRenderer(const LSlideParams& params)
    : LWrappedTransitionRenderer(LTransitionRendererPtr(CheckedNew<LSlideMotion>(params))) {}

LBounceRenderer::LBounceRenderer(const char16_t* text)
    : LSlideRenderer(ParseSlideParams(text)), count_(ParseBounceCount(text)) {
  // The ease from the text is dropped, or it would distort the bounces.
  if (Motion()) Motion()->SetBounce();
}

// The time is cut into count + 1 equal parts, and h touches 0 at the end of each. With count 3, e
// is 1, 0.5625, 0.25 and 0.0625 in turn; at t 0.375 h is about 0.12, so the result is 0.88. Near t
// 0 the quotient is replaced by its limit 1, avoiding a division by zero.
double BounceProgress(double t, int32_t count) {
  const double k = count + 1.0;
  const double f = std::floor(k * t);
  const double e = (1.0 - f / k) * (1.0 - f / k);
  const double pi = 3.14159265358979323846;
  const double h = std::fabs(t) <= 0x1p-52 ? 1.0 : std::fabs(std::sin(k * pi * t)) / t / (k * pi) * e;
  return 1.0 - h;
}

bool LBounceRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double t) {
  if (!Motion()) return false;
  return Motion()->Render(out, a, b, BounceProgress(t, count_));
}
