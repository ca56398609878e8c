/*
 * Draws the grey ramp of the gradient mask and keeps its settings as text. The node scales the
 * four fractions to pixels for the frame's position and passes them to DrawGradientMask. That
 * function writes repeated and mirrored circles pixel by pixel, and leaves straight ramps and the
 * clamped circle to the graphics brushes. The result goes straight into the soft mask, with no
 * feathering step between.
 */
#include "effects/masks/GradientMask.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "effects/ParamText.h"
#include "frame/ImageGraphics.h"
#include "platform/gdi/GdiPlus.h"

namespace {

constexpr int32_t kGradientType = 112;
constexpr float kEpsilon = 0x1p-23f;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

LEffectParam Fraction(double value) { return LEffectParam(kGradientType, -1, value, 0, 1); }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundAway(float v) { return static_cast<int32_t>(std::lround(v)); }

// Per pixel from the distance to the start: the ramp restarts every c
// pixels (repeat) or runs back up (mirror).
void DrawRadialRamp(LImageBuffer& mask, float sx, float sy, float c, bool mirror) {
  // The length c must be above 0, since both forms divide by it; DrawGradientMask checks this
  // before calling.
  uint8_t* bits = mask.GetBits();
  for (int32_t j = 0; j < mask.height; ++j) {
    uint8_t* row = bits + j * mask.stride0;
    for (int32_t i = 0; i < mask.width; ++i) {
      const float dx = static_cast<float>(i) - sx, dy = static_cast<float>(j) - sy;
      const float d = std::sqrt(dx * dx + dy * dy);
      float value;
      // With c = 100, a distance of 50 gives 128 in both forms. At 100 the mirror reaches 0 and
      // climbs back to 128 at 150 and 255 at 200, while the repeat jumps back to 255 at 100.
      if (mirror)
        value = 255.0f - std::trunc(std::fabs(std::fmod(d / c + 1.0f, 2.0f) - 1.0f) * 255.0f);
      else
        value = 255.0f - std::trunc(std::fmod(d, c) / c * 255.0f);
      const uint8_t v = static_cast<uint8_t>(std::fmax(0.0f, std::fmin(255.0f, value)));
      row[i * 4] = row[i * 4 + 1] = row[i * 4 + 2] = v;
      row[i * 4 + 3] = 255;
    }
  }
}

// White past the start and black past the end, each side of the line
// through the point square to the ramp.
void DrawClampRegions(LGpGraphics& g, float w, float h, LGpPointF s, LGpPointF e) {
  // Level ramps need just upright strips. Equal start and end points also land here and take the
  // else branch: white to the left of the point, black from it onwards.
  if (std::fabs(s.y - e.y) <= kEpsilon) {
    if (s.x > e.x) {
      g.FillRectangle(LGpBrush::Solid(kBlack), -1, -1, RoundAway(e.x) + 1, h + 1);
      g.FillRectangle(LGpBrush::Solid(kWhite), RoundAway(s.x), -1, w, h + 1);
    } else {
      // The strip starts at -1, so the added 1 makes it end at the rounded start: for s.x = 100 it
      // is 101 wide and ends at 100.
      g.FillRectangle(LGpBrush::Solid(kWhite), -1, -1, RoundAway(s.x) + 1, h + 1);
      g.FillRectangle(LGpBrush::Solid(kBlack), RoundAway(e.x), -1, w, h + 1);
    }
    return;
  }
  if (std::fabs(s.x - e.x) <= kEpsilon) {
    if (s.y > e.y) {
      g.FillRectangle(LGpBrush::Solid(kBlack), -1, -1, w + 1, RoundAway(e.y) + 1);
      g.FillRectangle(LGpBrush::Solid(kWhite), -1, RoundAway(s.y), w + 1, h);
    } else {
      g.FillRectangle(LGpBrush::Solid(kWhite), -1, -1, w + 1, RoundAway(s.y) + 1);
      g.FillRectangle(LGpBrush::Solid(kBlack), -1, RoundAway(e.y), w + 1, h);
    }
    return;
  }
  // A half-plane cut to a quad far larger than the frame.
  const float c = std::hypot(e.x - s.x, e.y - s.y);
  // Both differences exceed kEpsilon here, so c is not 0. From (0, 0) to (30, 40), c is 50, the
  // direction (0.6, 0.8) and the normal (-0.8, 0.6).
  const float dx = (e.x - s.x) / c, dy = (e.y - s.y) / c;
  const float nx = -dy, ny = dx;
  const float far = 4.0f * (w + h + 2.0f);
  // The first two corners lie on the dividing line through p; the other two are pushed along the
  // ramp by away, -1 going back from the start and 1 going on past the end.
  auto halfPlane = [&](LGpPointF p, float away, uint32_t argb) {
    const LGpPointF quad[4] = {{p.x + nx * far, p.y + ny * far},
                               {p.x - nx * far, p.y - ny * far},
                               {p.x - nx * far + away * dx * far, p.y - ny * far + away * dy * far},
                               {p.x + nx * far + away * dx * far, p.y + ny * far + away * dy * far}};
    g.FillPolygon(LGpBrush::Solid(argb), quad, 4);
  };
  halfPlane(s, -1.0f, kWhite);
  halfPlane(e, 1.0f, kBlack);
}

class LGradientMaskFilter final : public LMaskEffectFilter {
 public:
  LGradientMaskFilter(const LFrameSourcePtr& upstream, const LGradientMaskEffect& effect)
      : LMaskEffectFilter(upstream, effect, true) {}

  int32_t GenerateMask(int32_t width, int32_t height, double position, LProgressSink&) override {
    const auto& effect = static_cast<const LGradientMaskEffect&>(Effect());
    // The buffer is kept from frame to frame while the size holds; old content does not matter, as
    // DrawGradientMask fills it before drawing.
    if (!softMask_.IsValid() || softMask_.width != width || softMask_.height != height) {
      softMask_.Reset();
      softMask_.Allocate(LImageFormat(kPixelBgra32, width, height));
      if (!softMask_.IsValid()) return kMaskFailed;
    }
    // The coordinates may have keys, so they are evaluated for every call. At width 1920 the
    // default 0.25 and 0.75 become 480 and 1440.
    const bool drawn = DrawGradientMask(
        softMask_, effect.type, effect.wrapping, static_cast<float>(effect.sx.ValueAt(position) * width),
        static_cast<float>(effect.sy.ValueAt(position) * height), static_cast<float>(effect.ex.ValueAt(position) * width),
        static_cast<float>(effect.ey.ValueAt(position) * height));
    return drawn ? kMaskDone : kMaskFailed;
  }
};

}  // namespace

bool DrawGradientMask(LImageBuffer& mask, int32_t type, int32_t wrapping, float sx, float sy, float ex, float ey) {
  const uint8_t black[4] = {0, 0, 0, 255};
  if (!mask.GetBits()) return false;
  // This black remains visible outside the clamped circle, so the fill has to come before the
  // drawing.
  mask.FillColor(black);
  const float w = static_cast<float>(mask.width), h = static_cast<float>(mask.height);
  const LGpPointF s{sx, sy}, e{ex, ey};
  const float c = std::hypot(ex - sx, ey - sy);
  // A type other than 0 and 1 follows the wrapping: type 5 is drawn as a circle when repeated or
  // mirrored, and as a straight ramp when clamped.
  const bool radial = type == LGradientMaskEffect::kRadial || (type != LGradientMaskEffect::kLinear &&
                                                                  wrapping != LGradientMaskEffect::kClamp);
  // This route writes the bytes directly and needs no drawing surface. A circle with c = 0 falls
  // through to the two-sided fill further down.
  if (radial && c > 0 && wrapping != LGradientMaskEffect::kClamp) {
    DrawRadialRamp(mask, sx, sy, c, wrapping == LGradientMaskEffect::kMirror);
    return true;
  }
  LImageGraphics painter(mask);
  painter.Open();
  if (!painter.Surface()) return false;
  auto g = LGpGraphics::FromSurface(painter.Surface()->CairoSurface());
  if (!g) return false;
  g->SetSmoothingMode(4);
  if (c <= 0) {
    // Start on end: no ramp, only the two clamped sides.
    DrawClampRegions(*g, w, h, s, e);
    return true;
  }
  // Just the clamped circle gets this far: white at the start, black at radius c, with the black
  // fill beyond it.
  if (radial) {
    LGpBrush brush = LGpBrush::Radial(s, c, c);
    brush.argb = kWhite;
    brush.argbTo = kBlack;
    g->FillEllipse(brush, sx - c, sy - c, 2 * c, 2 * c);
    return true;
  }
  LGpBrush brush = LGpBrush::Linear(s, e, kWhite, kBlack);
  // Clamping also starts from the flipped brush, and its tiles past the ends are then covered with
  // solid colour. Unknown wrapping values are treated as clamped too.
  brush.wrap = wrapping == LGradientMaskEffect::kRepeat ? LGpWrap::Tile : LGpWrap::TileFlipXY;
  g->FillRectangle(brush, -1, -1, w + 1, h + 1);
  if (wrapping != LGradientMaskEffect::kRepeat && wrapping != LGradientMaskEffect::kMirror)
    DrawClampRegions(*g, w, h, s, e);
  return true;
}

LGradientMaskEffect::LGradientMaskEffect()
    : LMaskEffect(kGradientType), sx(Fraction(0.25)), sy(Fraction(0.5)), ex(Fraction(0.75)), ey(Fraction(0.5)) {}

LEffect* LGradientMaskEffect::Clone() const { return CheckedNew<LGradientMaskEffect>(*this); }

bool LGradientMaskEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LGradientMaskEffect*>(&other);
  return o && MaskEquals(*o) && type == o->type && wrapping == o->wrapping && sx.Equals(o->sx) &&
         sy.Equals(o->sy) && ex.Equals(o->ex) && ey.Equals(o->ey);
}

void LGradientMaskEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendFormatStringA(out, "type=%i&wrapping=%i", FormatArgs(type, wrapping).data());
  // One entry has to name std::pair so that the list's element type can be deduced for the others.
  for (auto [key, param] : {std::pair{"sx", &sx}, {"sy", &sy}, {"ex", &ex}, {"ey", &ey}}) {
    out->Append("&");
    AppendMaskParam(out, key, *param);
  }
}

void LGradientMaskEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  const char* typeText = map.Get("type", "");
  const char* wrapText = map.Get("wrapping", "");
  type = typeText[0] ? ReadParamInt32(typeText, 0) : 0;
  // A new effect clamps, but text without this key reads as mirrored, so WriteParams has to write
  // the key for clamping to survive.
  wrapping = wrapText[0] ? ReadParamInt32(wrapText, 0) : 1;
  sx.ReadParams(map.Get("sx", ""));
  sy.ReadParams(map.Get("sy", ""));
  ex.ReadParams(map.Get("ex", ""));
  ey.ReadParams(map.Get("ey", ""));
}

const LEffect* LGradientMaskEffect::GetParam(int32_t index) const {
  // The other overload just returns addresses and changes nothing, so dropping const for the call
  // is harmless.
  return const_cast<LGradientMaskEffect*>(this)->GetParam(index);
}

LEffect* LGradientMaskEffect::GetParam(int32_t index) {
  // These four indices match GetParamCount, and HasKeyframes in the base finds keys through them.
  // Feathering is not exposed here.
  switch (index) {
    case 0: return &sx;
    case 1: return &sy;
    case 2: return &ex;
    case 3: return &ey;
    default: return nullptr;
  }
}

LMaskFilter* LGradientMaskEffect::CreateMaskNode(const LFrameSourcePtr& upstream) const {
  return CheckedNew<LGradientMaskFilter>(upstream, *this);
}
