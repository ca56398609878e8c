/*
 * Keeps four tone curves as control points with lookup tables, and converts the points to and from
 * parameter text. The kCurves table pairs each text prefix with its curve member, and comparing,
 * writing, reading and splitting all loop over it. Reading fills the points first and then
 * rebuilds the table from them; rendering is handed to BuildEffectRenderNode.
 */
#include "effects/ColorCurvesEffect.h"

#include <cstdlib>

#include "base/text/Format.h"
#include "base/containers/LinkedList.h"
#include "base/formats/ParamMap.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"

namespace {

struct LCurveKeys {
  const char* prefix;
  LCurveTable LColorCurvesEffect::*curve;
};

// The prefixes are part of the saved text: renaming one makes ReadParams miss that curve's
// existing keys and leave it without points.
constexpr LCurveKeys kCurves[] = {
    {"rgb", &LColorCurvesEffect::rgb},
    {"red", &LColorCurvesEffect::red},
    {"green", &LColorCurvesEffect::green},
    {"blue", &LColorCurvesEffect::blue},
};

bool SamePoints(const LPointNode* a, const LPointNode* b) {
  for (; a && b; a = a->next, b = b->next)
    if (a->x != b->x || a->y != b->y) return false;
  // Both lists must end together; otherwise one curve would equal a longer one that begins with
  // the same points.
  return !a && !b;
}

// A coordinate: its leading decimal clamped to 0..255 (below 1 is 0; the
// conversion saturates, so a huge number is 255); 0 when missing.
int32_t ReadLevel(const char* text) {
  long long v = strtoll(text, nullptr, 10);
  return v < 1 ? 0 : v >= 255 ? 255 : static_cast<int32_t>(v);
}

// Sets the identity table, where each level maps to itself, as well as dropping the points.
void Empty(LCurveTable& curve) {
  for (int i = 0; i < 256; ++i) curve.table[i] = static_cast<uint8_t>(i);
  FreeList(curve.points);
}

}  // namespace

LColorCurvesEffect::LColorCurvesEffect() : LEffect(kEffectTypeColorCurves) {}

LFrameSourcePtr& LColorCurvesEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                      const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LColorCurvesEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LColorCurvesEffect*>(&other);
  if (!o || o->typeId != typeId) return false;
  for (const LCurveKeys& c : kCurves)
    if (!SamePoints((this->*c.curve).points, (o->*c.curve).points)) return false;
  return true;
}

void LColorCurvesEffect::WriteParams(LStringA* out) const {
  out->Clear();
  for (const LCurveKeys& c : kCurves) {
    int32_t count = 0;
    for (const LPointNode* p = (this->*c.curve).points; p; p = p->next) ++count;
    // The count is written even when it is 0. Only the first curve meets an empty string and so
    // gets no leading "&": two points give "rgbcount=2&rgbx0=0&rgby0=0&rgbx1=255&rgby1=200",
    // followed by "&redcount=0".
    AppendFormatStringA(out, out->length ? "&%scount=%d" : "%scount=%d", FormatArgs(c.prefix, count).data());
    int32_t n = 0;
    for (const LPointNode* p = (this->*c.curve).points; p; p = p->next, ++n)
      AppendFormatStringA(out, "&%sx%d=%d&%sy%d=%d", FormatArgs(c.prefix, n, p->x, c.prefix, n, p->y).data());
  }
  out->Terminate();
}

void LColorCurvesEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  // All curves are emptied before any is read, so old points cannot survive when the text is null
  // or lacks a count.
  for (const LCurveKeys& c : kCurves) Empty(this->*c.curve);
  for (const LCurveKeys& c : kCurves) {
    LCurveTable& curve = this->*c.curve;
    char key[64];
    LFixedStringA name(key, sizeof key);
    FormatStringA(&name, "%scount", FormatArgs(c.prefix).data());
    name.Terminate();
    int32_t count = ReadParamInt32(map.Get(key, ""), 0);
    // Only the upper end needs a limit, since a negative count simply skips the loop.
    if (count > kMaxCurvePoints) count = kMaxCurvePoints;
    for (int32_t i = 0; i < count; ++i) {
      int32_t xy[2];
      for (int axis = 0; axis < 2; ++axis) {
        // The same buffer serves every key, so its length is rewound before formatting and the
        // text terminated before the lookup reads key.
        name.length = 0;
        FormatStringA(&name, "%s%s%d", FormatArgs(c.prefix, axis ? "y" : "x", i).data());
        name.Terminate();
        xy[axis] = ReadLevel(map.Get(key, ""));
      }
      curve.AddPoint(xy[0], xy[1]);
    }
    curve.Rebuild();
  }
}

// The curves do not vary over time, so the position is ignored: the tail receives the same points
// and tables, and this effect keeps its own. A tail of another class is left untouched.
void LColorCurvesEffect::SplitAt(LEffect* tail, double) {
  auto* t = dynamic_cast<LColorCurvesEffect*>(tail);
  if (!t) return;
  for (const LCurveKeys& c : kCurves) {
    LCurveTable& to = t->*c.curve;
    const LCurveTable& from = this->*c.curve;
    to.CopyPoints(from);
    for (int i = 0; i < 256; ++i) to.table[i] = from.table[i];
  }
}
