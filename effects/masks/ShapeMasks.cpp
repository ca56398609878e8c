/*
 * Implements the circular and rectangular masks, from stored parameters to rendered shape. The
 * effects keep keyable fractions, compare them, and read and write them as text; CreateMaskNode
 * passes the effect to its filter. GenerateMask then evaluates the fractions at the requested
 * position, turns them into pixels, draws into hardMask_ and hands the shape's bounds to Feather.
 * PrepareMask must succeed before drawing, and drawing before feathering.
 */
#include "effects/masks/ShapeMasks.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageGraphics.h"
#include "platform/gdi/GdiPlus.h"

namespace {

constexpr int32_t kCircularType = 110;
constexpr int32_t kRectangularType = 111;

LEffectParam Fraction(int32_t type, double neutral, double value) { return LEffectParam(type, neutral, value, 0, 1); }

// Draws one shape into the hard mask in the shape colour, anti-aliased.
template <typename Draw>
bool DrawShape(LImageBuffer& mask, Draw draw) {
  LImageGraphics painter(mask);
  // The surface is requested only after Open. A missing surface or graphics object returns false,
  // which GenerateMask turns into kMaskFailed.
  painter.Open();
  if (!painter.Surface()) return false;
  auto graphics = LGpGraphics::FromSurface(painter.Surface()->CairoSurface());
  if (!graphics) return false;
  graphics->SetSmoothingMode(4);
  draw(*graphics);
  return true;
}

class LCircularMaskFilter final : public LMaskEffectFilter {
 public:
  LCircularMaskFilter(const LFrameSourcePtr& upstream, const LCircularMaskEffect& effect)
      : LMaskEffectFilter(upstream, effect, false) {}

  int32_t GenerateMask(int32_t width, int32_t height, double position, LProgressSink& sink) override {
    const auto& effect = static_cast<const LCircularMaskEffect&>(Effect());
    if (!PrepareMask(hardMask_, width, height)) return kMaskFailed;
    // One radius from the diagonal keeps the circle round at any aspect ratio. At 1920 x 1080 the
    // diagonal is about 2203, so the default 0.15 gives about 330 pixels. The products are formed
    // in double, so large frames cannot overflow int32.
    const double r = effect.rad.ValueAt(position) * std::sqrt(double(width) * width + double(height) * height);
    const double cx = effect.x.ValueAt(position) * width;
    const double cy = effect.y.ValueAt(position) * height;
    const bool drawn = DrawShape(hardMask_, [&](LGpGraphics& g) {
      g.FillEllipse(LGpBrush::Solid(ShapeArgb()), float(cx - r), float(cy - r), float(2 * r), float(2 * r));
    });
    if (!drawn) return kMaskFailed;
    // The circle is drawn whole, but the bounds passed on are cut to the frame: centre 100 with
    // radius 330 gives a left bound of 0, not -230.
    return Feather(position, std::max(0.0, cx - r), std::max(0.0, cy - r), std::min<double>(width, cx + r),
                   std::min<double>(height, cy + r), sink);
  }
};

class LRectangularMaskFilter final : public LMaskEffectFilter {
 public:
  LRectangularMaskFilter(const LFrameSourcePtr& upstream, const LRectangularMaskEffect& effect)
      : LMaskEffectFilter(upstream, effect, false) {}

  int32_t GenerateMask(int32_t width, int32_t height, double position, LProgressSink& sink) override {
    const auto& effect = static_cast<const LRectangularMaskEffect&>(Effect());
    if (!PrepareMask(hardMask_, width, height)) return kMaskFailed;
    double left, top, right, bottom;
    // The same edges serve the drawing and Feather. They are not cut to the frame, so they can be
    // negative or exceed its size.
    MaskRectAt(effect, position, width, height, &left, &top, &right, &bottom);
    const bool drawn = DrawShape(hardMask_, [&](LGpGraphics& g) {
      g.FillRectangle(LGpBrush::Solid(ShapeArgb()), float(left), float(top), float(right - left),
                      float(bottom - top));
    });
    if (!drawn) return kMaskFailed;
    return Feather(position, left, top, right, bottom, sink);
  }
};

}  // namespace

LCircularMaskEffect::LCircularMaskEffect()
    : LMaskEffect(kCircularType),
      x(Fraction(kCircularType, -1, 0.5)),
      y(Fraction(kCircularType, -1, 0.5)),
      rad(Fraction(kCircularType, 0, 0.15)) {}

LEffect* LCircularMaskEffect::Clone() const { return CheckedNew<LCircularMaskEffect>(*this); }

// The cast rejects unrelated effect classes before any field is compared; MaskEquals covers the
// settings held in the base.
bool LCircularMaskEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LCircularMaskEffect*>(&other);
  return o && MaskEquals(*o) && x.Equals(o->x) && y.Equals(o->y) && rad.Equals(o->rad);
}

// ReadParams looks up these same keys, so a key renamed here must be renamed there too.
void LCircularMaskEffect::WriteParams(LStringA* out) const {
  WriteMaskParams(out);
  AppendMaskParam(out, "x", x);
  out->Append("&");
  AppendMaskParam(out, "y", y);
  out->Append("&");
  AppendMaskParam(out, "rad", rad);
}

void LCircularMaskEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadMaskParams(map);
  x.ReadParams(map.Get("x", ""));
  y.ReadParams(map.Get("y", ""));
  rad.ReadParams(map.Get("rad", ""));
}

const LEffect* LCircularMaskEffect::GetParam(int32_t index) const {
  // The non-const overload only picks an address, so sharing it keeps both index orders identical.
  return const_cast<LCircularMaskEffect*>(this)->GetParam(index);
}

// The indexes must stay in step with GetParamCount: 0 is the inherited feathering, 1 to 3 are this
// class's own, and any other index gives null.
LEffect* LCircularMaskEffect::GetParam(int32_t index) {
  switch (index) {
    case 0: return &feathering;
    case 1: return &x;
    case 2: return &y;
    case 3: return &rad;
    default: return nullptr;
  }
}

LMaskFilter* LCircularMaskEffect::CreateMaskNode(const LFrameSourcePtr& upstream) const {
  return CheckedNew<LCircularMaskFilter>(upstream, *this);
}

LRectangularMaskEffect::LRectangularMaskEffect() : LRectangularMaskEffect(kRectangularType, 0.5) {}

// Lets a derived mask reuse the rectangle layout under its own type id and with its own default
// size, used for both sx and sy.
LRectangularMaskEffect::LRectangularMaskEffect(int32_t typeId, double size)
    : LMaskEffect(typeId),
      x(Fraction(typeId, 0, 0.5)),
      y(Fraction(typeId, 0, 0.5)),
      sx(Fraction(typeId, 0, size)),
      sy(Fraction(typeId, 0, size)) {}

LEffect* LRectangularMaskEffect::Clone() const { return CheckedNew<LRectangularMaskEffect>(*this); }

// Compares the rectangle alone, so a caller must add MaskEquals for the base settings, as Equals
// does.
bool LRectangularMaskEffect::RectEquals(const LRectangularMaskEffect& o) const {
  return x.Equals(o.x) && y.Equals(o.y) && sx.Equals(o.sx) && sy.Equals(o.sy);
}

bool LRectangularMaskEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LRectangularMaskEffect*>(&other);
  return o && MaskEquals(*o) && RectEquals(*o);
}

// Writes no separator before x or after sy; a caller that appends further parameters has to add
// its own "&".
void LRectangularMaskEffect::WriteRect(LStringA* out) const {
  AppendMaskParam(out, "x", x);
  out->Append("&");
  AppendMaskParam(out, "y", y);
  out->Append("&");
  AppendMaskParam(out, "sx", sx);
  out->Append("&");
  AppendMaskParam(out, "sy", sy);
}

void LRectangularMaskEffect::ReadRect(const LParamMap& map) {
  x.ReadParams(map.Get("x", ""));
  y.ReadParams(map.Get("y", ""));
  sx.ReadParams(map.Get("sx", ""));
  sy.ReadParams(map.Get("sy", ""));
}

void LRectangularMaskEffect::WriteParams(LStringA* out) const {
  WriteMaskParams(out);
  WriteRect(out);
}

void LRectangularMaskEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadMaskParams(map);
  ReadRect(map);
}

const LEffect* LRectangularMaskEffect::GetParam(int32_t index) const {
  return const_cast<LRectangularMaskEffect*>(this)->GetParam(index);
}

// Five entries, matching GetParamCount, with the inherited feathering first; an index outside 0 to
// 4 gives null.
LEffect* LRectangularMaskEffect::GetParam(int32_t index) {
  switch (index) {
    case 0: return &feathering;
    case 1: return &x;
    case 2: return &y;
    case 3: return &sx;
    case 4: return &sy;
    default: return nullptr;
  }
}

LMaskFilter* LRectangularMaskEffect::CreateMaskNode(const LFrameSourcePtr& upstream) const {
  return CheckedNew<LRectangularMaskFilter>(upstream, *this);
}

// The sizes are full extents, halved here to reach out from the centre. With the defaults at 1920
// x 1080 the centre is 960, 540 and the half sizes are 480 and 270, so the rectangle runs from
// 480, 270 to 1440, 810.
void MaskRectAt(const LRectangularMaskEffect& effect, double position, int32_t width, int32_t height, double* left,
                double* top, double* right, double* bottom) {
  const double cx = effect.x.ValueAt(position) * width;
  const double cy = effect.y.ValueAt(position) * height;
  const double hw = effect.sx.ValueAt(position) * width * 0.5;
  const double hh = effect.sy.ValueAt(position) * height * 0.5;
  *left = cx - hw;
  *right = cx + hw;
  *top = cy - hh;
  *bottom = cy + hh;
}
