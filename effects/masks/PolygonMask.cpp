/*
 * Fills a closed outline of keyable corners as a hard mask, then passes the outline's bounds to
 * Feather. Corners live in two parallel lists, one for each axis, which AddPoint, ClearPoints and
 * ReadParams keep equally long. They are stored as fractions, and MapPolygonCorner turns them into
 * pixels for the frame size at hand. In text each corner is a numbered pair of keys.
 */
#include "effects/masks/PolygonMask.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "effects/EffectTypes.h"
#include "frame/ImageGraphics.h"
#include "platform/gdi/GdiPlus.h"

namespace {

constexpr int32_t kPolygonType = 48;

// The limits span the whole float range because corners may lie outside the frame.
LEffectParam Coordinate(double value) {
  LEffectParam p(kPolygonType, -1, 0, -FLT_MAX, FLT_MAX);
  p.value = value;
  return p;
}

// A coordinate with keys does not qualify, even if its plain value is 0 or 1.
bool IsStaticEdge(const LEffectParam& p) { return !p.HasKeyframes() && (p.value == 0.0 || p.value == 1.0); }

class LPolygonMaskFilter final : public LMaskEffectFilter {
 public:
  LPolygonMaskFilter(const LFrameSourcePtr& upstream, const LPolygonMaskEffect& effect)
      : LMaskEffectFilter(upstream, effect, false) {}

  int32_t GenerateMask(int32_t width, int32_t height, double position, LProgressSink& sink) override {
    const auto& effect = static_cast<const LPolygonMaskEffect&>(Effect());
    if (!PrepareMask(hardMask_, width, height)) return kMaskFailed;
    // Far-away corners are pulled in so the rasteriser's fixed point holds.
    const float limit = 8.0f * static_cast<float>(std::max(width, height));
    std::vector<LGpPointF> corners;
    // The bounds start inside out, and a single corner is enough to put them in order. They stay
    // inverted only when there are no corners, which the check before Feather turns into an empty
    // box.
    double left = width + 1, top = height + 1, right = -1, bottom = -1;
    for (size_t i = 0; i < effect.xs.size() && i < effect.ys.size(); ++i) {
      LGpPointF p;
      MapPolygonCorner(effect, effect.xs[i].ValueAt(position), effect.ys[i].ValueAt(position), width, height, &p.x,
                       &p.y);
      // For a 1920 x 1080 frame the limit is 15360 pixels either way. Clamping before the bounds
      // are taken keeps them in step with the drawn outline.
      p.x = std::clamp(p.x, -limit, limit);
      p.y = std::clamp(p.y, -limit, limit);
      corners.push_back(p);
      left = std::min<double>(left, p.x);
      right = std::max<double>(right, p.x);
      top = std::min<double>(top, p.y);
      bottom = std::max<double>(bottom, p.y);
    }
    // With fewer than two corners nothing is drawn and the mask keeps its background.
    if (corners.size() >= 2) {
      LImageGraphics painter(hardMask_);
      painter.Open();
      if (!painter.Surface()) return kMaskFailed;
      auto graphics = LGpGraphics::FromSurface(painter.Surface()->CairoSurface());
      if (!graphics) return kMaskFailed;
      graphics->SetSmoothingMode(4);
      graphics->SetPixelOffsetMode(4);
      LGpPath path;
      // Alternate filling leaves holes where an outline crosses itself and covers an area twice.
      path.fill = LGpPath::kAlternate;
      path.AddLines(corners.data(), static_cast<int32_t>(corners.size()));
      path.CloseFigure();
      graphics->FillPath(LGpBrush::Solid(ShapeArgb()), path);
    }
    if (right < left || bottom < top) left = top = right = bottom = 0;
    return Feather(position, left, top, right, bottom, sink);
  }
};

}  // namespace

void MapPolygonCorner(const LPolygonMaskEffect& effect, double x, double y, int32_t width, int32_t height, float* px,
                      float* py) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Without adaptAspect the fractions refer to a centred square on the frame's shorter side, so
  // the shape keeps its proportions. At 1920 x 1080, x = 0.25 lands at 270 + 420 = 690; with
  // adaptAspect it lands at 480.
  if (effect.adaptAspect || width == height) {
    *px = fx * w;
    *py = fy * h;
  } else if (height < width) {
    *px = fx * h + (w - h) * 0.5f;
    *py = fy * h;
  } else {
    *px = fx * w;
    *py = fy * w + (h - w) * 0.5f;
  }
}

LPolygonMaskEffect::LPolygonMaskEffect() : LMaskEffect(kPolygonType) {
  // The corners go round the outline in order; another order would make its edges cross.
  AddPoint(0.25, 0.25);
  AddPoint(0.75, 0.25);
  AddPoint(0.75, 0.75);
  AddPoint(0.25, 0.75);
}

LEffect* LPolygonMaskEffect::Clone() const { return CheckedNew<LPolygonMaskEffect>(*this); }

void LPolygonMaskEffect::AddPoint(double x, double y) {
  xs.push_back(Coordinate(x));
  ys.push_back(Coordinate(y));
}

void LPolygonMaskEffect::ClearPoints() {
  xs.clear();
  ys.clear();
}

bool LPolygonMaskEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LPolygonMaskEffect*>(&other);
  if (!o || !MaskEquals(*o) || adaptAspect != o->adaptAspect || maskAnim != o->maskAnim) return false;
  // Equal lengths are settled first, as the loops index both effects by this one's sizes.
  if (xs.size() != o->xs.size() || ys.size() != o->ys.size()) return false;
  for (size_t i = 0; i < xs.size(); ++i)
    if (!xs[i].Equals(o->xs[i])) return false;
  for (size_t i = 0; i < ys.size(); ++i)
    if (!ys[i].Equals(o->ys[i])) return false;
  return true;
}

bool LPolygonMaskEffect::IsActive() const {
  // Reports inactive only for four or more corners whose coordinates are all keyless and exactly 0
  // or 1, as the frame's own corners are; a single 0.999 makes it active.
  if (xs.size() < 4) return true;
  for (const LEffectParam& p : xs)
    if (!IsStaticEdge(p)) return true;
  for (const LEffectParam& p : ys)
    if (!IsStaticEdge(p)) return true;
  return false;
}

void LPolygonMaskEffect::WriteParams(LStringA* out) const {
  WriteMaskParams(out);
  // Holds "pointX" with the longest 64-bit number: 6 letters, 20 digits and the terminator make
  // 27.
  char key[32];
  for (size_t i = 0; i < xs.size(); ++i) {
    // WriteMaskParams already ends in "&", so the first corner goes without one.
    if (i) out->Append("&");
    std::snprintf(key, sizeof key, "pointX%zu", i);
    AppendMaskParam(out, key, xs[i]);
  }
  for (size_t i = 0; i < ys.size(); ++i) {
    out->Append("&");
    std::snprintf(key, sizeof key, "pointY%zu", i);
    AppendMaskParam(out, key, ys[i]);
  }
  AppendFormatStringA(out, "&adaptaspect=%i&maskanim=%i",
                      FormatArgs(adaptAspect ? 1 : 0, maskAnim ? 1 : 0).data());
  out->Terminate();
}

void LPolygonMaskEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadMaskParams(map);
  // The constructor has already added four corners, which would otherwise stay in front of the
  // ones read.
  ClearPoints();
  char key[32];
  for (size_t i = 0;; ++i) {
    std::snprintf(key, sizeof key, "pointX%zu", i);
    const char* x = map.Get(key, "");
    // The first missing or empty X key ends the list, so corners numbered after a gap are not
    // read.
    if (!x[0]) break;
    LEffectParam px = Coordinate(0);
    px.ReadParams(x);
    std::snprintf(key, sizeof key, "pointY%zu", i);
    LEffectParam py = Coordinate(0);
    // A missing Y key still yields a corner, which keeps both lists the same length.
    py.ReadParams(map.Get(key, ""));
    xs.push_back(px);
    ys.push_back(py);
  }
  // Text with no corners or just one falls back to the constructor's centred shape.
  if (xs.size() < 2) {
    ClearPoints();
    AddPoint(0.25, 0.25);
    AddPoint(0.75, 0.25);
    AddPoint(0.75, 0.75);
    AddPoint(0.25, 0.75);
  }
  adaptAspect = ReadMaskFlag(map, "adaptaspect", 1);
  maskAnim = ReadMaskFlag(map, "maskanim", 1);
}

const LEffect* LPolygonMaskEffect::GetParam(int32_t index) const {
  return const_cast<LPolygonMaskEffect*>(this)->GetParam(index);
}

LEffect* LPolygonMaskEffect::GetParam(int32_t index) {
  if (index == 0) return &feathering;
  if (index < 0) return nullptr;
  // After feathering at 0 the corners alternate X and Y: index 3 is xs[1], and index 4 gives
  // corner 3 / 2 = 1 with an odd remainder, so ys[1]. Just xs is checked for length, so ys must
  // never be shorter.
  const size_t corner = static_cast<size_t>(index - 1) / 2;
  if (corner >= xs.size()) return nullptr;
  return (index - 1) % 2 == 0 ? &xs[corner] : &ys[corner];
}

LMaskFilter* LPolygonMaskEffect::CreateMaskNode(const LFrameSourcePtr& upstream) const {
  return CheckedNew<LPolygonMaskFilter>(upstream, *this);
}
