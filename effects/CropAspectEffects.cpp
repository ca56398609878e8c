/*
 * Builds Crop from a field table and gives the four ratio effects their storage, comparison and
 * size arithmetic. ReadParams fills the ratio, AdjustOutputSize turns it into a frame size, and
 * NodeSize runs that on copies to decide whether a node is needed and at which size. Shapes are
 * compared by 64-bit cross products, so no quotient is rounded before a case is chosen. A ratio
 * with a zero part leaves sizes alone.
 */
#include "effects/CropAspectEffects.h"

#include <iterator>

#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTextWriters.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/ParamSetEffect.h"
#include "effects/ParamText.h"
#include "effects/RatioSize.h"

namespace {

constexpr LFieldSpec kCrop[] = {
    {"x1", LFieldKind::kNumber, 0, 0, 0, 100, kFieldTested},
    {"y1", LFieldKind::kNumber, 0, 0, 0, 100, kFieldTested},
    {"x2", LFieldKind::kNumber, 100, 100, 0, 100, kFieldTested},
    {"y2", LFieldKind::kNumber, 100, 100, 0, 100, kFieldTested},
    {"restraint2", LFieldKind::kInt, 0, 0, 0, 0, kFieldSplitCopied},
};
constexpr LFieldClassSpec kCropSpec = {kEffectTypeCrop, kCrop, static_cast<int32_t>(std::size(kCrop)), 0};

int32_t Even(int32_t side) { return side % 2 ? side + 1 : side; }

}  // namespace

LEffect* MakeCropAspectEffect(int32_t typeId) {
  switch (typeId) {
    case kEffectTypeCrop:
      return MakeFieldEffect<LEffect>(kCropSpec);
    case kEffectTypeCropToAspect:
    case kEffectTypeStretchToAspect:
    case kEffectTypeLetterboxToAspect:
    case kEffectTypeBlurPadToAspect:
      return CheckedNew<LAspectRatioEffect>(typeId);
    default:
      return nullptr;
  }
}

LAspectRatioEffect::LAspectRatioEffect(int32_t typeId) : LEffect(typeId), strength(typeId, 0, 12.5, 0, 50) {}

LFrameSourcePtr& LAspectRatioEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                      const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LAspectRatioEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LAspectRatioEffect*>(&other);
  // HasRatio must be compared before the products: for 0:0 against 16:9 both products are 0, and
  // the two would pass as equal.
  if (!o || o->typeId != typeId || o->HasRatio() != HasRatio()) return false;
  if (int64_t{numerator} * o->denominator != int64_t{o->numerator} * denominator) return false;
  return typeId != kBlurPadType || strength.Equals(o->strength);
}

void LAspectRatioEffect::WriteParams(LStringA* out) const {
  WriteTwoIntText(out, "aspectrationum=%i&aspectratioden=%i", numerator, denominator);
  if (typeId == kBlurPadType) AppendParamEntry(out, "str", strength);
}

void LAspectRatioEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  // Both numbers are assigned on each read, so a ratio from an earlier text does not linger.
  numerator = ReadParamInt32(map.Get("aspectrationum", ""), 0);
  denominator = ReadParamInt32(map.Get("aspectratioden", ""), 0);
  if (typeId == kBlurPadType) ReadParamEntry(map, "str", &strength);
}

void LAspectRatioEffect::AdjustOutputSize(int32_t* width, int32_t* height) const {
  int64_t w = *width, h = *height;
  switch (typeId) {
    case kEffectTypeCropToAspect: {
      if (!w || !h || !HasRatio()) return;
      int32_t newW = *width, newH = *height;
      // A smaller left product means the frame is wider than the ratio, so the width shrinks and
      // the height stays. 1920 x 1080 to 4:3 compares 4320 with 5760 and gives a width of 1440.
      bool ok = h * numerator < w * denominator ? RatioSide(h, numerator, denominator, &newW)
                                                : RatioSide(w, denominator, numerator, &newH);
      if (!ok) return;
      *width = Even(newW);
      *height = Even(newH);
      return;
    }
    case kEffectTypeStretchToAspect:
      if (!HasRatio() || (w && h && h * numerator == w * denominator)) return;
      RatioSide(h, numerator, denominator, width);
      return;
    default:  // letterbox and blur pad: the frame grows to the ratio
      if (!w || !h || !HasRatio()) return;
      // A frame narrower than the ratio grows in width, any other in height: 1920 x 1080 to 1:1
      // keeps its width and becomes 1920 high.
      if (w * denominator < h * numerator)
        RatioSide(h, numerator, denominator, width);
      else
        RatioSide(w, denominator, numerator, height);
  }
}

bool LAspectRatioEffect::NodeSize(int32_t* width, int32_t* height) const {
  if (!HasRatio()) return false;
  int32_t w = *width, h = *height;
  AdjustOutputSize(&w, &h);
  if (typeId == kEffectTypeStretchToAspect && w == *width && h == *height) return false;
  // AdjustOutputSize rounds Crop to Aspect itself but leaves these two exact, so their sides are
  // made even here.
  if (typeId == kEffectTypeLetterboxToAspect || typeId == kBlurPadType) {
    w = Even(w);
    h = Even(h);
  }
  *width = w;
  *height = h;
  return true;
}
