// Paint servers and clip paths of the SVG reader: url(#id) fills and
// strokes resolved into paints, gradients read lazily onto the record of
// the element they paint, and clip outlines collected into the element
// clip path.
#include <cmath>
#include <cstring>

#include "image/svg/SvgMatrix.h"
#include "image/svg/SvgReader.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

bool Zero(float v) { return std::fabs(v) <= kEpsilon; }

}  // namespace

LSvgPaint LSvgPaint::Solid(uint32_t color, uint8_t alpha) {
  LSvgPaint p;
  p.kind = 1;
  p.color = color;
  p.alpha = alpha;
  return p;
}

void LSvgPaint::CopyFrom(const LSvgPaint& other) {
  if (this == &other) return;
  kind = other.kind;
  color = other.color;
  alpha = other.alpha;
  std::memcpy(geometry, other.geometry, sizeof geometry);
  stopCount = std::max(0, std::min(other.stopCount, kSvgMaxStops));
  for (int i = 0; i < stopCount; ++i) {
    stopOffsets[i] = other.stopOffsets[i];
    stopColors[i] = other.stopColors[i];
  }
  std::memcpy(matrix, other.matrix, sizeof matrix);
}

void LSvgReader::ResolvePaints() {
  LSvgStyle& s = Style();
  for (bool fill : {true, false}) {
    const bool isRef = fill ? s.fillIsRef : s.strokeIsRef;
    const bool on = fill ? s.fillOn : s.strokeOn;
    LSvgPaint& paint = fill ? s.fillPaint : s.strokePaint;
    if (isRef) {
      LoadPaintServer(fill);
      ResolveRelativeUnits();
      if (s.paintServerKind == 2 || s.paintServerKind == 3) BuildPaintFromGradient(fill);
    } else if (on) {
      paint = LSvgPaint::Solid(fill ? s.fillColor : s.strokeColor, fill ? s.fillAlpha : s.strokeAlpha);
    } else {
      paint = LSvgPaint();
    }
  }
}

void LSvgReader::ResolvePaintServers() {
  LSvgStyle& s = Style();
  for (bool fill : {true, false}) {
    if (!(fill ? s.fillIsRef : s.strokeIsRef)) continue;
    LoadPaintServer(fill);
    ResolveRelativeUnits();
    BuildPaintFromGradient(fill);
  }
}

void LSvgReader::LoadPaintServer(bool fill) {
  LSvgStyle& s = Style();
  if (!(fill ? s.fillIsRef : s.strokeIsRef)) return;
  const LXmlElement* target = FindId(fill ? s.fillRef : s.strokeRef);
  if (!target) return;
  LXmlElement copy(*target);
  const int32_t mode = s.mode;
  s.mode = 1;
  // The painted element's own geometry is read already; the gradient
  // starts from its own defaults, not from the element's cx, cy and r.
  LSvgLength* geometry[] = {&s.x1, &s.y1, &s.x2, &s.y2, &s.cx, &s.cy, &s.r, &s.fx, &s.fy};
  for (LSvgLength* l : geometry) *l = LSvgLength();
  const std::u16string name = copy.name ? copy.name : u"";
  if (name == u"linearGradient") ReadGradient(&copy, false);
  else if (name == u"radialGradient") ReadGradient(&copy, true);
  // In bounding-box units plain numbers are fractions of the box, as
  // percentages are.
  if (s.units == 1)
    for (LSvgLength* l : geometry) l->rel = true;
  Style().mode = mode;
}

int32_t LSvgReader::ReadGradient(const LXmlElement* element, bool radial) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode != 1) return 0;
  if (int32_t code = BuildChildren(element)) return code;
  if (s.hrefIsLocal) {
    const LXmlElement* target = FindId(s.href);
    if (!target) return 2;
    if (useDepth_ >= kMaxUseDepth) {
      abort_ = true;
      return 2;
    }
    LXmlElement copy(*target);
    const LSvgLength cx = s.cx, cy = s.cy, r = s.r;
    float gradientTransform[16];
    std::memcpy(gradientTransform, s.gradientTransform, sizeof gradientTransform);
    s.hrefIsLocal = false;
    const std::u16string name = copy.name ? copy.name : u"";
    // A chain of hrefs counts as nesting, so a loop ends at the use depth.
    ++useDepth_;
    int32_t code = 0;
    if (name == u"linearGradient") code = ReadGradient(&copy, false);
    else if (radial && name == u"radialGradient") code = ReadGradient(&copy, true);
    --useDepth_;
    s.mode = 1;
    if (!Zero(cx.value)) s.cx = cx;
    if (!Zero(cy.value)) s.cy = cy;
    if (!Zero(r.value)) s.r = r;
    std::memcpy(s.gradientTransform, gradientTransform, sizeof gradientTransform);
    if (code) return code;
  }
  if (s.units == -1) s.units = 1;
  if (!radial) {
    s.paintServerKind = 2;
    if (Zero(s.x1.value) && Zero(s.y1.value) && Zero(s.x2.value) && Zero(s.y2.value)) {
      s.x2.value = 1;
      s.x1.rel = s.y1.rel = s.x2.rel = s.y2.rel = true;
    }
  } else {
    s.paintServerKind = 3;
    const bool identity = IsIdentityMatrix4(s.gradientTransform);
    for (LSvgLength* l : {&s.cx, &s.cy, &s.r})
      if (Zero(l->value) && identity) *l = {0.5f, true};
  }
  return 0;
}

void LSvgReader::ReadStop(const LXmlElement* element) {
  LSvgStyle& s = Style();
  if (s.mode == 1 || s.mode == 2) s.stops.push_back(LSvgStop());
  ApplyAttributes(element, true);
}

void LSvgReader::BuildPaintFromGradient(bool fill) {
  LSvgStyle& s = Style();
  LSvgPaint& paint = fill ? s.fillPaint : s.strokePaint;
  paint.kind = s.paintServerKind;
  if (paint.kind == 2) {
    const float ox = s.units != 0 ? s.bbox[0] : s.viewBox[0], oy = s.units != 0 ? s.bbox[1] : s.viewBox[1];
    const float g[4] = {s.x1.value + ox, s.y1.value + oy, s.x2.value + ox, s.y2.value + oy};
    std::memcpy(paint.geometry, g, sizeof g);
  } else if (paint.kind == 3) {
    // The box's origin, as for linear gradients: the element's x and y are
    // no origin for a circle or a path.
    const float ox = s.units != 0 ? s.bbox[0] : s.viewBox[0], oy = s.units != 0 ? s.bbox[1] : s.viewBox[1];
    if (Zero(s.fx.value)) s.fx = s.cx;
    if (Zero(s.fy.value)) s.fy = s.cy;
    const float g[4] = {s.cx.value + ox, s.cy.value + oy, s.r.value, s.r.value};
    std::memcpy(paint.geometry, g, sizeof g);
  } else {
    return;
  }
  std::memcpy(paint.matrix, s.gradientTransform, sizeof paint.matrix);
  if (s.stops.size() < 2) return;
  paint.stopCount = static_cast<int32_t>(std::min<size_t>(s.stops.size(), kSvgMaxStops));
  for (int i = 0; i < paint.stopCount; ++i) {
    paint.stopOffsets[i] = s.stops[i].offset;
    paint.stopColors[i].color = s.stops[i].color;
    paint.stopColors[i].alpha = static_cast<uint8_t>(s.stops[i].opacity * 255 + 0.5f);
  }
  s.stops.clear();
  SetIdentityMatrix4(s.gradientTransform);
}

int32_t LSvgReader::ReadClipPath(const LXmlElement* element) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.units == -1) s.units = 0;
  if (s.mode != 1 && s.mode != 2) return 0;
  ResolveRelativeUnits();
  ResolvePaintServers();
  return BuildChildren(element);
}

void LSvgReader::SetClipPath(const std::u16string& value) {
  if (abort_) return;
  if (useDepth_ >= kMaxUseDepth) {
    abort_ = true;
    return;
  }
  ParseUrlReference(value);
  const LXmlElement* target = FindId(Style().refId);
  if (!target) return;
  LXmlElement copy(*target);
  Style().clipped = true;
  const int32_t mode = Style().mode;
  Style().mode = 1;
  ++useDepth_;
  // The clip's children are built on records of their own; the outline
  // they collect lands in the working path.
  workingPath_ = LGpPath();
  PushStyle();
  const int32_t code = ReadClipPath(&copy);
  PopStyle();
  --useDepth_;
  if (code == 0 && Style().clipped) {
    elementClip_ = workingPath_;
    workingPath_ = LGpPath();
  }
  Style().mode = mode;
}
