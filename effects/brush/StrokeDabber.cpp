/*
 * Turns a brush stroke's points into the list of places where the tip is stamped.
 * BuildStrokeSegments makes the cubic pieces; PlaceStroke stamps the first start and sends the
 * pieces in order through AddCurveDabs, which hands straight ones to AddLineDabs. The last dab's
 * position and the carried distance pass from piece to piece, so the pieces must come in stroke
 * order. Caps on dabs and curve evaluations bound the work.
 */
#include "effects/brush/StrokeDabber.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "effects/brush/BrushSettings.h"

namespace {

constexpr float kPointTolerance = 1.0f / 8388608.0f;  // 2^-23
// Curve points looked at per stroke; a tiny parameter step over a huge
// curve would otherwise walk for ever.
constexpr uint64_t kMostCurveEvaluations = 64000000;

struct LDabPoint {
  float x, y;
};

bool Near(float a, float b) { return std::fabs(a - b) <= kPointTolerance; }

float Distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

LDabPoint Bezier(const LStrokeSegment& s, float t) {
  const float u = 1.0f - t;
  const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
  return {b0 * s.startX + b1 * s.control1X + b2 * s.control2X + b3 * s.endX,
          b0 * s.startY + b1 * s.control1Y + b2 * s.control2Y + b3 * s.endY};
}

}  // namespace

std::vector<LStrokeSegment> BuildStrokeSegments(const LStrokeHandlePoint* points, uint64_t count) {
  std::vector<LStrokeSegment> segments;
  // This also keeps count - 1 below from wrapping round when count is 0.
  if (!points || count < 2) return segments;
  segments.reserve(count - 1);
  for (uint64_t i = 0; i + 1 < count; ++i) {
    const LStrokeHandlePoint& a = points[i];
    const LStrokeHandlePoint& b = points[i + 1];
    segments.push_back({a.x, a.y, a.outX, a.outY, b.inX, b.inY, b.x, b.y});
  }
  return segments;
}

LStrokeDabber::LStrokeDabber(const float& radius, const float& offsetX, const float& offsetY,
                             const LBrushSettings* settings, float spacingFactor)
    : radius_(radius), offsetX_(offsetX), offsetY_(offsetY), settings_(settings), spacingFactor_(spacingFactor) {}

bool LStrokeDabber::AddDab(float x, float y, float factor) {
  if (dabs_.size() >= kMostStrokeDabs) return false;
  dabs_.push_back({x, y, factor});
  lastDabX_ = x;
  lastDabY_ = y;
  return true;
}

float LStrokeDabber::Step() const {
  const float step = radius_ * spacingFactor_;
  // Not finite or below the least step: the least step.
  return step >= kLeastDabStep ? step : kLeastDabStep;
}

std::vector<LStrokeDab> LStrokeDabber::PlaceStroke(const std::vector<LStrokeSegment>& segments) {
  dabs_.clear();
  carried_ = 0;
  evaluations_ = 0;
  if (segments.empty()) return dabs_;
  const float x = segments[0].startX + offsetX_, y = segments[0].startY + offsetY_;
  AddDab(x, y, 1.0f);
  currentX_ = x;
  currentY_ = y;
  for (const LStrokeSegment& s : segments) {
    if (dabs_.size() >= kMostStrokeDabs || evaluations_ >= kMostCurveEvaluations) break;
    AddCurveDabs(s, 1.0f, 1.0f);
  }
  return dabs_;
}

void LStrokeDabber::AddLineDabs(float endX, float endY, float startFactor, float endFactor) {
  float step = radius_ * spacingFactor_;
  // The step shrinks as endFactor grows: a step of 10 with an endFactor of 0.4 becomes 6.
  if (settings_ && settings_->flags[7]) step *= std::max(1.0f - endFactor, 0.01f);
  // The test is negated so that a NaN step takes the least step too.
  if (!(step >= kLeastDabStep)) step = kLeastDabStep;
  const float px = currentX_, py = currentY_;
  currentX_ = endX;
  currentY_ = endY;
  const float h = Distance(endX, endY, px, py);
  float ux = endX - px, uy = endY - py;
  if (h > 0) {
    ux /= h;
    uy /= h;
  }
  const float l = carried_;
  float s = 0;
  // l is the distance already covered since the last dab. With a step of 10, 4 carried and a line
  // of 20, dabs land 6 and 16 along it and 4 is carried on.
  while (step + s <= h + l) {
    s += step;
    const float dx = px + (s - l) * ux, dy = py + (s - l) * uy;
    const float m = h > 0 ? Distance(dx, dy, px, py) / h : 0.0f;
    if (!AddDab(dx, dy, (1 - m) * startFactor + m * endFactor)) break;
  }
  carried_ = h + l - s;
}

void LStrokeDabber::AddCurveDabs(const LStrokeSegment& seg, float startFactor, float endFactor) {
  if (Near(seg.control1X, seg.startX) && Near(seg.control1Y, seg.startY) && Near(seg.control2X, seg.endX) &&
      Near(seg.control2Y, seg.endY)) {
    // Curved pieces don't move the current point, so a straight one sets it to its own start.
    currentX_ = seg.startX + offsetX_;
    currentY_ = seg.startY + offsetY_;
    AddLineDabs(seg.endX + offsetX_, seg.endY + offsetY_, startFactor, endFactor);
    return;
  }
  const float d = Step();
  const float tolerance = d / 15;
  const LDabPoint b0 = Bezier(seg, 0), b1 = Bezier(seg, 1);
  float a = 0.5f;
  // Halves the parameter step until one step from either end moves at most a fifteenth of the dab
  // step on each axis. FLT_MIN ends the halving when that can't be met, as with NaN coordinates.
  while (a > FLT_MIN) {
    const LDabPoint p = Bezier(seg, a), q = Bezier(seg, 1 - a);
    if (std::fabs(p.x - b0.x) <= tolerance && std::fabs(p.y - b0.y) <= tolerance &&
        std::fabs(q.x - b1.x) <= tolerance && std::fabs(q.y - b1.y) <= tolerance)
      break;
    a *= 0.5f;
  }
  const float ex = seg.endX + offsetX_, ey = seg.endY + offsetY_;
  float qx = lastDabX_, qy = lastDabY_;
  float t = 0;
  int64_t k = 1;
  auto distanceAt = [&](float at) {
    ++evaluations_;
    const LDabPoint p = Bezier(seg, at);
    return Distance(p.x + offsetX_, p.y + offsetY_, qx, qy);
  };
  while (t < 1) {
    // Search for the next place about one step from the last dab.
    bool forward = false;
    for (;;) {
      if (evaluations_ >= kMostCurveEvaluations) return;
      const float r = distanceAt(t);
      // Short of a full step: over 95 per cent is near enough, else go one parameter step on.
      // Passing the end places no dab and leaves the gap to the next piece.
      if (r < d) {
        if (r / d > 0.95f) break;
        t += a;
        ++k;
        forward = true;
        if (t > 1) {
          carried_ = Distance(qx, qy, ex, ey);
          return;
        }
        continue;
      }
      // The first probe already overshot, so walk back until the gap is under 1.05 steps.
      if (!forward) {
        float back = r;
        while (back / d >= 1.05f && t > 0 && evaluations_ < kMostCurveEvaluations) {
          t -= a;
          --k;
          back = distanceAt(t);
        }
      }
      break;
    }
    const LDabPoint p = Bezier(seg, t);
    if (!AddDab(p.x + offsetX_, p.y + offsetY_, (1 - t) * startFactor + t * endFactor)) return;
    qx = lastDabX_;
    qy = lastDabY_;
    carried_ = Distance(qx, qy, ex, ey);
    // A step multiplier stepped back below one would stand still.
    if (k < 1) k = 1;
    // k follows the number of parameter steps from dab to dab and is the first guess for the next
    // jump. If that guess would pass the end while more than a dab step remains, the search
    // restarts from a single step.
    if (t + float(k) * a > 1 && t < 1 && Distance(ex, ey, qx, qy) > d) k = 1;
    t += float(k) * a;
  }
  carried_ = Distance(qx, qy, ex, ey);
}
