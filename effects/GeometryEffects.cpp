/*
 * Builds the Motion and Zoom effects from tables that list each field's text key, kind, default
 * and range. Motion needs nothing beyond its table, so it is a plain field effect, while Zoom gets
 * its own class. That class lets the shared field code do the reading and comparing, then adds its
 * extra flag, the older switch key, the output size and the copying of settings.
 */
#include "effects/GeometryEffects.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectTypes.h"

namespace {

constexpr uint8_t kTested = kFieldTested;

constexpr LFieldSpec kMotion[] = {
    {"positionx", LFieldKind::kNumber, 0, 0, -100, 100},
    {"positiony", LFieldKind::kNumber, 0, 0, -100, 100},
    {"scale", LFieldKind::kNumber, 1, 1, 0, 3},
    {"rotation", LFieldKind::kNumber, 0, 0, 0, 360},
    {"originx", LFieldKind::kNumber, 0, 0, -100, 100},
    {"originy", LFieldKind::kNumber, 0, 0, -100, 100},
};
// The row order is part of the contract: kZoomParams names rows 0 to 3 as the parameters, and
// CopySettingsTo reads rows 4 and 5 as ints[4] and ints[5]. Moving a row means changing those too.
constexpr LFieldSpec kZoom[] = {
    {"x1", LFieldKind::kNumber, 0, 0, 0, 100, kTested},
    {"y1", LFieldKind::kNumber, 0, 0, 0, 100, kTested},
    {"x2", LFieldKind::kNumber, 100, 100, 0, 100, kTested},
    {"y2", LFieldKind::kNumber, 100, 100, 0, 100, kTested},
    {"restraint2", LFieldKind::kInt, 0, 0, 0, 0, 0, 0},
    {"maintainaspect", LFieldKind::kFlag, 0, 0, 0, 0, 0, 0},
    {"zoomSwitch2", LFieldKind::kSwitch, 1, 0, 0, 0, kTested},
};
// The switch has no parameter index.
constexpr int8_t kZoomParams[] = {0, 1, 2, 3};

constexpr LFieldClassSpec kMotionSpec =
    FieldClassSpec(kEffectTypeMotion, kMotion, kFieldClassAlwaysActive | kFieldClassNoOwnSize);
constexpr LFieldClassSpec kZoomSpec = {kEffectTypeZoom, kZoom, 7, 0, kZoomParams, 4};

constexpr int64_t kMaxSide = 16384;

}  // namespace

LEffect* MakeGeometryEffect(int32_t typeId) {
  switch (typeId) {
    case kEffectTypeMotion: return MakeFieldEffect<LEffect>(kMotionSpec);
    case kEffectTypeZoom: return CheckedNew<LZoomEffect>();
    default: return nullptr;
  }
}

LZoomEffect::LZoomEffect() : LFieldEffect<LEffect>(kZoomSpec) {}

bool LZoomEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LZoomEffect*>(&other);
  return o && o->flag == flag && LFieldEffect<LEffect>::Equals(other);
}

void LZoomEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadFields(map);
  const char* current = map.Get("zoomSwitch2", "");
  const char* older = map.Get("zoomSwitch", "");
  // The older key counts only when the newer one is absent or empty, so a text holding both keeps
  // the value ReadFields has already taken.
  if (!*current && *older)
    if (LEffectSwitchParam* s = ZoomSwitch()) s->ReadParams(older);
}

// Compares the aspects by cross-multiplying, so no precision is lost. For 1920 x 1080 with x from
// 25 to 75 and the full height, rw is 960 and rh 1080; the rectangle is narrower than the frame,
// so the height stays and the width becomes 960.
void LZoomEffect::AdjustOutputSize(int32_t* width, int32_t* height) const {
  int64_t w = *width, h = *height;
  if (w <= 0 || h <= 0) return;
  auto at0 = [&](const char* key) {
    const LEffectParam* p = Number(key);
    double v = p ? p->ValueAt(0.0) : 0.0;
    return std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : 0.0;
  };
  double x1 = at0("x1"), y1 = at0("y1"), x2 = at0("x2"), y2 = at0("y2");
  // A reversed rectangle counts as empty.
  int64_t rw = static_cast<int64_t>(std::max(0.0, x2 - x1) * 0.01 * double(w) + 0.5);
  int64_t rh = static_cast<int64_t>(std::max(0.0, y2 - y1) * 0.01 * double(h) + 0.5);
  if (w * rh < h * rw) {
    if (rw != 0) h = (rw + w * rh - 1) / rw;
  } else if (rh != 0) {
    w = (rh + h * rw - 1) / rh;
  }
  *width = static_cast<int32_t>(std::min(w, kMaxSide));
  *height = static_cast<int32_t>(std::min(h, kMaxSide));
}

void LZoomEffect::CopySettingsTo(LEffect* other) const {
  auto* o = dynamic_cast<LZoomEffect*>(other);
  if (!o || o == this) return;
  *o->Int("restraint2") = ints[4];
  *o->Int("maintainaspect") = ints[5];
  // Set before the switch is looked up, so the flag and both integers are copied even if either
  // switch is missing.
  o->flag = flag;
  const LEffectSwitchParam* from = const_cast<LZoomEffect*>(this)->ZoomSwitch();
  LEffectSwitchParam* to = o->ZoomSwitch();
  if (!from || !to) return;
  LStringA text;
  from->WriteParams(&text);
  to->ClearKeyframes();
  to->ReadParams(text.c_str());
}
