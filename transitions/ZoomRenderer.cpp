/*
 * Renders a transition that zooms each of two clips between its full frame and a half-size view,
 * then fades between the results. ParseZoomParams turns the parameter text into offsets, which
 * place those views. Render draws both clips into temporary frames, either through a cached pair
 * of nodes or with ZoomClip, which gets its rectangles from RectsAt. The same t drives both zooms
 * and the final fade.
 */
#include "transitions/ZoomRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberParse.h"
#include "effects/RectZoomNode.h"
#include "frame/ImageBuffer.h"
#include "transitions/FrameRects.h"
#include "transitions/TransitionParams.h"

namespace {

double ClampOffset(double v) {
  // NaN has to be caught first, as std::clamp would return it unchanged.
  if (std::isnan(v)) return 0.0;
  return std::clamp(v, -10.0, 10.0);
}

// The next blank-separated word of at most 31 characters; false at the end.
bool NextWord(const char16_t*& p, std::u16string& word) {
  while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r') ++p;
  if (!*p) return false;
  word.clear();
  while (*p && *p != u' ' && *p != u'\t' && *p != u'\n' && *p != u'\r') {
    // Characters past the limit are dropped but still consumed, so the cursor ends behind the
    // whole word.
    if (word.size() < 31) word.push_back(*p);
    ++p;
  }
  return true;
}

// Limits the value first, because casting a double outside the int32_t range is undefined.
int32_t Trunc(double v) { return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0)); }

}  // namespace

// All or nothing: p is filled only once all eight values have been read, so a bad word late in the
// text cannot leave a mix of parsed and default fields.
LZoomParams ParseZoomParams(const char16_t* text) {
  LZoomParams defaults, p;
  if (!text) return defaults;
  const char16_t* cursor = text;
  double numbers[4];
  std::u16string word;
  for (double& n : numbers) {
    if (!NextWord(cursor, word) || !ParseDoubleW(word.c_str(), &n)) return defaults;
  }
  int64_t v[4];
  if (ScanTransitionInts(cursor, v, 4) < 4) return defaults;
  p.ax = ClampOffset(numbers[0]);
  p.ay = ClampOffset(numbers[1]);
  p.bx = ClampOffset(numbers[2]);
  p.by = ClampOffset(numbers[3]);
  auto i32 = [](int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
  p.aRectX = i32(v[0]);
  p.aRectY = i32(v[1]);
  p.bRectX = i32(v[2]);
  p.bRectY = i32(v[3]);
  return p;
}

LZoomRenderer::LZoomRenderer(const LZoomParams& params, bool useNodes)
    : params_(params), fade_(2), useNodes_(useNodes) {}

// Defined here because the header only forward-declares LRectZoomNode, and the unique_ptr members
// need the complete type to delete it.
LZoomRenderer::~LZoomRenderer() = default;

bool LZoomRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LZoomRenderer::RenderThroughNodes(LImageBuffer& first, LImageBuffer& second, const LImageBuffer& a,
                                       const LImageBuffer& b, double t) {
  // The node pair is kept between frames and rebuilt when the clip size changes. Only nodeA_ is
  // tested, so the two must exist or be missing together; that is why one failure below resets
  // both.
  if (!nodeA_ || nodeA_->Width() != a.width || nodeA_->Height() != a.height) {
    const double whole[4] = {0, 0, 1, 1};
    // Views are fractions of the frame: the middle half, moved left by a positive x offset and
    // down by a positive y offset. With ax = 0.125 and ay = 0 it is {0.125, 0.25, 0.625, 0.75}.
    const double viewA[4] = {0.25 - params_.ax, params_.ay + 0.25, 0.75 - params_.ax, params_.ay + 0.75};
    const double viewB[4] = {0.25 - params_.bx, params_.by + 0.25, 0.75 - params_.bx, params_.by + 0.75};
    // The nodes draw single pictures here: no upstream of their own.
    nodeA_.reset(CheckedNew<LRectZoomNode>(LFrameSourcePtr(), a.width, a.height, whole, viewA, true));
    nodeB_.reset(CheckedNew<LRectZoomNode>(LFrameSourcePtr(), a.width, a.height, viewB, whole, true));
    if (!nodeA_ || !nodeB_) {
      nodeA_.reset();
      nodeB_.reset();
      return false;
    }
  }
  return nodeA_->RenderAt(first, a, t) == 0 && nodeB_->RenderAt(second, b, t) == 0;
}

// Clip A runs from the full frame to its zoomed rectangles and clip B the other way. For 1920 x
// 1080, x = 0.125 and y = 0, the zoomed end has the view {240, 270, 1200, 810} and the place
// {-240, 0, 1680, 1080}, which is clamped to {0, 0, 1680, 1080}.
void LZoomRenderer::RectsAt(double t, bool isA, int32_t width, int32_t height, LZoomRect* place,
                            LZoomRect* view) const {
  const double w = width, h = height;
  const double x = isA ? params_.ax : params_.bx, y = isA ? params_.ay : params_.by;
  const double shifted[4] = {std::trunc(-x * w), std::trunc(y * h), std::trunc(-x * w) + w, std::trunc(y * h) + h};
  const double zoomed[4] = {std::trunc((0.25 - x) * w), std::trunc((y + 0.25) * h), std::trunc((0.75 - x) * w),
                            std::trunc((y + 0.75) * h)};
  const double full[4] = {0, 0, w, h};
  int32_t d[4], s[4];
  for (int i = 0; i < 4; ++i) {
    const double limit = i % 2 == 0 ? w : h;
    const double dv = isA ? SmoothStep(full[i], shifted[i], t) : SmoothStep(shifted[i], full[i], t);
    const double sv = isA ? SmoothStep(full[i], zoomed[i], t) : SmoothStep(zoomed[i], full[i], t);
    d[i] = std::clamp(Trunc(dv), 0, static_cast<int32_t>(limit));
    s[i] = std::clamp(Trunc(sv), 0, static_cast<int32_t>(limit));
  }
  *place = {d[0], d[1], d[2], d[3]};
  *view = {s[0], s[1], s[2], s[3]};
}

void LZoomRenderer::ZoomClip(LImageBuffer& dest, const LImageBuffer& clip, double t, bool isA) const {
  LZoomRect place, view;
  RectsAt(t, isA, clip.width, clip.height, &place, &view);
  // Clamping can leave nothing of a view that lies outside the frame; the clip then shows as a
  // cleared picture.
  if (view.right <= view.left || view.bottom <= view.top) {
    dest.Clear();
    return;
  }
  // A view of the whole clip needs no scaling, so the pixels are copied as they are.
  if (view.left == 0 && view.top == 0 && view.right == clip.width && view.bottom == clip.height) {
    dest.CopyPixels(clip);
    return;
  }
  // The place may cover only part of dest, so the rest must be cleared before the picture is
  // copied in. It is also what remains if allocating or scaling fails.
  dest.Clear();
  if (place.right <= place.left || place.bottom <= place.top) return;
  LImageBuffer picture;
  picture.Allocate(LImageFormat(clip.format, place.right - place.left, place.bottom - place.top));
  if (!picture.IsValid()) return;
  if (!ScaleImageRect(picture, clip, view.left, view.top, view.right, view.bottom)) return;
  // Placed mirrored against the place: a view leaving to the right shows on
  // the left.
  CopyImageRect(dest, picture, int64_t(clip.width) - place.right, int64_t(clip.height) - place.bottom);
}

bool LZoomRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double t) {
  // A t that is not finite is refused before it can reach the rectangle arithmetic.
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(t)) return false;
  LImageBuffer first, second;
  first.Allocate(out.Format());
  second.Allocate(out.Format());
  if (!first.IsValid() || !second.IsValid()) return false;
  if (useNodes_) {
    // There is no fall back to the CPU path: when the nodes fail, the frame fails.
    if (!RenderThroughNodes(first, second, a, b, t)) return false;
  } else {
    ZoomClip(first, a, t, true);
    ZoomClip(second, b, t, false);
  }
  return fade_.Render(out, first, second, t);
}
