/*
 * Draws an upstream picture through a rectangle that travels between two others. ReadFrame fetches
 * the frame and passes it to RenderWithRetry; Render turns a clip time into a progress; RenderAt
 * finds the view for that progress and draws the picture as one textured quad. RenderAt takes the
 * progress directly, so a caller with a single picture and no clip can use it too.
 */
#include "effects/RectZoomNode.h"

#include <algorithm>
#include <cmath>

#include "base/threads/ProgressSink.h"
#include "effects/PanZoomEffect.h"
#include "frame/ImageBuffer.h"

// The two weights add up to 1 and the curve is flat at both ends, so the motion starts and stops
// gently. At t = 0.25 the end value weighs 0.1875 - 0.03125 = 0.15625.
double SmoothStep(double start, double end, double t) {
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * start + (3 * t2 - 2 * t3) * end;
}

LRectZoomNode::LRectZoomNode(const LFrameSourcePtr& upstream, int32_t width, int32_t height, const double s[4],
                             const double e[4], bool smoothly)
    : LEffectFilter(upstream), smooth(smoothly), width_(width), height_(height) {
  std::copy_n(s, 4, start);
  std::copy_n(e, 4, end);
  if (!IsNull() && width_ > 0 && height_ > 0) format.image.Set(kPixelBgra32, width_, height_);
}

// The base class is constructed before the members, so format.image already holds the size worked
// out from the effect when width_ and height_ copy it.
LRectZoomNode::LRectZoomNode(const LFrameSourcePtr& upstream, const LPanZoomEffect& sizing, const double s[4],
                             const double e[4])
    : LEffectFilter(upstream, sizing), smooth(false), width_(format.image.width), height_(format.image.height) {
  std::copy_n(s, 4, start);
  std::copy_n(e, 4, end);
}

LPanZoomNode::LPanZoomNode(const LFrameSourcePtr& upstream, const LPanZoomEffect& effect)
    : LRectZoomNode(upstream, effect, effect.start, effect.end) {
  motionStart = effect.spanStart;
  motionLength = effect.spanLength;
}

double LRectZoomNode::ProgressAt(int64_t timeMs) const {
  // Written as a negated comparison so that a NaN motion length also gives 0. With length 1000,
  // motionStart 0.25 and motionLength 0.5, time 500 gives (0.5 - 0.25) / 0.5 = 0.5.
  if (!(motionLength >= 0.00001) || length <= 0) return 0.0;
  const double p = (static_cast<double>(timeMs) / static_cast<double>(length) - motionStart) / motionLength;
  if (!(p > 0)) return 0.0;
  // Past the end of the motion the view rests on the end rectangle.
  return p >= 1.0 ? 1.0 : p;
}

void LRectZoomNode::ViewAt(double progress, double view[4]) const {
  for (int i = 0; i < 4; ++i)
    view[i] = smooth ? SmoothStep(start[i], end[i], progress) : start[i] * (1 - progress) + end[i] * progress;
}

bool LRectZoomNode::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (sink.IsCancelled() || nullKind != kFrameNullNone) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  return RenderWithRetry(sink, frame, waitMs);
}

bool LRectZoomNode::Render(LImageBuffer& out, const LVideoFrame& frame, int64_t timeMs) {
  return RenderAt(out, frame.buffer, ProgressAt(timeMs)) == 0;
}

int LRectZoomNode::RenderAt(LImageBuffer& out, const LImageBuffer& picture, double progress) {
  if (!picture.IsValid() || width_ <= 0 || height_ <= 0) return 2;
  double v[4];
  // std::clamp would let a NaN through, so a progress that is not finite becomes 0 first.
  ViewAt(std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0, v);
  const double w = v[2] - v[0], h = v[3] - v[1];
  // A view without width or height (or not finite) shows black rather
  // than a quad of infinite size.
  if (!(std::fabs(w) > 1e-9) || !(std::fabs(h) > 1e-9) || !std::isfinite(w) || !std::isfinite(h)) {
    out.Allocate(LImageFormat(kPixelBgra32, width_, height_));
    return out.IsValid() && out.FillOpaqueBlack() == 0 ? 0 : 2;
  }
  LImageBuffer target;
  target.SetFormat(LImageFormat(kPixelBgra32, width_, height_));
  if (!renderer_.Begin(target, 0)) return 2;
  if (!texture_.Upload(picture)) {
    // Begin has opened a scene, so the failure paths after it must close that scene before they
    // return.
    renderer_.EndScene();
    return 2;
  }
  renderer_.DisableAlphaBlend();
  renderer_.DisableDepthTest();
  // The whole picture placed so that the view fills the output (clip space,
  // y up; the picture's top row is its v = 0).
  const float left = static_cast<float>(-1 - 2 * v[0] / w), right = static_cast<float>(-1 + 2 * (1 - v[0]) / w);
  const float top = static_cast<float>(1 + 2 * v[1] / h), bottom = static_cast<float>(1 - 2 * (1 - v[1]) / h);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (!renderer_.SetTransform(identity) || !renderer_.DrawTexture(texture_, left, top, right, bottom, 0.0f)) {
    renderer_.EndScene();
    return 2;
  }
  return renderer_.End(out) ? 0 : 2;
}
