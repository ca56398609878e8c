/*
 * Draws a page flip in layers: each pixel is first taken from A or B by its side of a diagonal
 * fold, then a blurred shadow and last a grey flap are laid over it. The fold's distance h from
 * the chosen corner grows with the progress, and the flap's measures all scale with h. The flap is
 * worked out for the top-left corner and mirrored for the others. A shadow that cannot be made is
 * left out without failing the frame.
 */
#include "transitions/PageFlipRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/FrameRows.h"
#include "transitions/TransitionParams.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using LPoint = std::pair<double, double>;

// The flap (bulge 0.9) or its face (0.8) for the top-left corner, the
// Bezier flattened.
std::vector<LPoint> FlapFigure(double h, double u, double bulge) {
  // The first two points are the ends of the fold; the curve goes on from (0, h) to the tip, and
  // FillPolygon closes the figure back to (h, 0).
  std::vector<LPoint> points{{h, 0}, {0, h}};
  // The last two control points coincide and share the height of c1, so the curve arrives at the
  // tip running level.
  const LPoint p0{0, h}, c1{0.1 * h, bulge * h}, c2{u, bulge * h}, p3{u, bulge * h};
  constexpr int kSteps = 32;
  // Starts at 1 because step 0 would repeat the point (0, h).
  for (int i = 1; i <= kSteps; ++i) {
    const double t = static_cast<double>(i) / kSteps, s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    points.push_back({a * p0.first + b * c1.first + c * c2.first + d * p3.first,
                      a * p0.second + b * c1.second + c * c2.second + d * p3.second});
  }
  return points;
}

// Fills the polygon (even-odd, sampled at pixel centres) with the colour
// blended source-over.
void FillPolygon(LImageBuffer& image, const std::vector<LPoint>& poly, const uint8_t bgra[4]) {
  LRows rows(image);
  if (!rows || poly.size() < 3) return;
  double top = poly[0].second, bottom = top;
  for (const LPoint& p : poly) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
  // Rows are clipped to the image, since a mirrored or large figure can reach beyond it.
  const int32_t y0 = std::max<int32_t>(0, static_cast<int32_t>(std::floor(top)));
  const int32_t y1 = std::min<int32_t>(image.height - 1, static_cast<int32_t>(std::ceil(bottom)));
  std::vector<double> xs;
  for (int32_t y = y0; y <= y1; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const LPoint& p = poly[i];
      const LPoint& q = poly[(i + 1) % poly.size()];
      // The half-open test counts a corner lying on the sample line once when the outline passes
      // through it, and skips level edges. The crossings therefore come in pairs, and the division
      // below never has a zero divisor.
      if ((p.second <= cy) != (q.second <= cy))
        xs.push_back(p.first + (cy - p.second) * (q.first - p.first) / (q.second - p.second));
    }
    std::sort(xs.begin(), xs.end());
    uint8_t* row = rows.Row(y);
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A pixel is filled when its centre lies at or after the first crossing and before the
      // second: crossings at 2.3 and 5.5 fill pixels 2 to 4. Two spans that touch never blend the
      // same pixel twice.
      const int32_t from = std::max<int32_t>(0, static_cast<int32_t>(std::ceil(xs[k] - 0.5)));
      const int32_t to = std::min<int32_t>(image.width - 1, static_cast<int32_t>(std::ceil(xs[k + 1] - 0.5)) - 1);
      for (int32_t x = from; x <= to; ++x) {
        uint8_t* px = row + 4 * int64_t(x);
        const uint32_t a = bgra[3], rest = 255 - a;
        // Adding 127 rounds to the nearest value, and an alpha of 255 gives the colour itself.
        for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((bgra[c] * a + px[c] * rest + 127) / 255);
        px[3] = static_cast<uint8_t>((255 * a + px[3] * rest + 127) / 255);
      }
    }
  }
}

// Source-over with the source's alpha scaled by the opacity.
void BlendWithOpacity(LImageBuffer& out, const LImageBuffer& layer, int64_t x, int64_t y, double opacity) {
  LImageBuffer scaled;
  // The alpha is scaled in a copy because the caller's layer is const.
  if (!scaled.CopyFrom(layer)) return;
  LRows rows(scaled);
  if (!rows) return;
  for (int32_t r = 0; r < scaled.height; ++r)
    for (int32_t c = 0; c < scaled.width; ++c) rows.Row(r)[4 * c + 3] = static_cast<uint8_t>(rows.Row(r)[4 * c + 3] * opacity);
  BlendImageRectOver(out, scaled, x, y);
}

void DrawShadow(LImageBuffer& out, const std::vector<LPoint>& flap) {
  double bx = flap[0].first, by = flap[0].second, rx = bx, ry = by;
  for (const LPoint& p : flap) {
    bx = std::min(bx, p.first), by = std::min(by, p.second);
    rx = std::max(rx, p.first), ry = std::max(ry, p.second);
  }
  const double bw = rx - bx, bh = ry - by;
  // The margin q gives the blur room to spread on all sides: a flap of 100 x 200 gives q = 30 and
  // a shadow picture of 160 x 260.
  const double q = 0.3 * std::min(bw, bh);
  const double sw = bw + 2 * q, sh = bh + 2 * q;
  // The positive form also turns away NaN, and the limits keep the casts to int32_t in range.
  if (!(sw >= 1 && sh >= 1 && sw <= 65536 && sh <= 65536)) return;
  LImageBuffer shadow;
  shadow.Allocate(LImageFormat(kPixelBgra32, static_cast<int32_t>(sw), static_cast<int32_t>(sh)));
  // Without memory the shadow is left out.
  if (!shadow.IsValid()) return;
  // Both colours share one grey and differ only in alpha, so the blur softens the edge without
  // tinting it.
  const uint8_t clear[4] = {0x20, 0x20, 0x20, 0x00}, dark[4] = {0x20, 0x20, 0x20, 0xFF};
  shadow.FillColor(clear);
  std::vector<LPoint> moved = flap;
  // Shifts the flap so that its bounding box starts at (q, q) in the shadow picture; the final
  // blend takes the same shift back, rounded down to whole pixels.
  for (LPoint& p : moved) p.first += q - bx, p.second += q - by;
  FillPolygon(shadow, moved, dark);
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -q, false);
  LSilentProgressSink sink;
  LImageBuffer blurred;
  if (BlurFrame32(kernel, sink, blurred, shadow) != 0) return;
  BlendWithOpacity(out, blurred, static_cast<int64_t>(std::floor(bx - q)), static_cast<int64_t>(std::floor(by - q)), 0.78);
}

}  // namespace

// Solves Ramanujan's perimeter formula for the half axis a by Newton's method, with c as the other
// half axis. It stops when the error or the step is below 1e-10, when the slope is nearly zero, or
// after 100 rounds.
double EllipseMajorAxisForPerimeter(double p, double b) {
  // A circle of diameter b has perimeter pi * b, the least possible when b is the minor axis, so a
  // smaller p has no solution.
  if (!(p > 0) || !(b > 0) || p < kPi * b || !std::isfinite(p) || !std::isfinite(b)) return -1;
  const double c = b / 2;
  // The first guess comes from the rougher formula p = pi * (a + c).
  double a = std::max(c, p / kPi - c);
  for (int i = 0; i < 100; ++i) {
    const double g = std::sqrt((a + 3 * c) * (3 * a + c));
    const double f = kPi * (3 * (a + c) - g) - p;
    if (std::fabs(f) < 1e-10) break;
    const double df = kPi * (3 - (3 * (3 * c + a) + (3 * a + c)) / (2 * g));
    if (std::fabs(df) < 1e-15) break;
    // Holding a at or above c keeps b the minor axis even if a step overshoots.
    const double next = std::max(a - f / df, c);
    const bool small = std::fabs(next - a) < 1e-10;
    a = next;
    if (small) break;
  }
  return 2 * a;
}

bool PageFlipShowsB(int32_t x, int32_t y, int32_t width, int32_t height, float h, bool left, bool top) {
  const float dx = left ? static_cast<float>(x) : static_cast<float>(width - x);
  const float dy = top ? static_cast<float>(y) : static_cast<float>(height - y);
  return dx + dy < h;
}

LPageFlipRenderer::LPageFlipRenderer(const char16_t* text) { ParseCornerFlags(text, &left_, &top_); }

bool LPageFlipRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LPageFlipRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  const int32_t w = a.width, hgt = a.height;
  // For a 1920 x 1080 frame at p = 0.25 the fold is 750 pixels from the corner, measured along
  // either edge.
  const float h = static_cast<float>((static_cast<double>(w) + hgt) * p);
  LConstRows ra(a), rb(b);
  LRows ro(out);
  if (!ra || !rb || !ro) return false;
  for (int32_t y = 0; y < hgt; ++y) {
    const uint32_t* sa = reinterpret_cast<const uint32_t*>(ra.Row(y));
    const uint32_t* sb = reinterpret_cast<const uint32_t*>(rb.Row(y));
    uint32_t* d = reinterpret_cast<uint32_t*>(ro.Row(y));
    for (int32_t x = 0; x < w; ++x) d[x] = PageFlipShowsB(x, y, w, hgt, h, left_, top_) ? sb[x] : sa[x];
  }
  // With no fold there is no flap to draw, and an axis of 0 would only give -1 below.
  if (std::fabs(h) <= 0x1p-23f) return true;
  // Since 2h exceeds pi * 0.2h, a positive h has a solution, and u comes to about 0.95 h.
  const double u = EllipseMajorAxisForPerimeter(2.0 * h, 0.2 * h);
  std::vector<LPoint> flap = FlapFigure(h, u, 0.9), face = FlapFigure(h, u, 0.8);
  for (std::vector<LPoint>* figure : {&flap, &face}) {
    for (LPoint& pt : *figure) {
      if (!left_) pt.first = w - pt.first;
      if (!top_) pt.second = hgt - pt.second;
    }
  }
  // The shadow is cast by the larger figure and must come before the face, which then covers its
  // middle.
  DrawShadow(out, flap);
  const uint8_t grey[4] = {0xE1, 0xE1, 0xE1, 0xFF};
  FillPolygon(out, face, grey);
  return true;
}
