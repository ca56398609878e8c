/*
 * Describes the censor and the two one-number blurs as constant field tables and creates the
 * effect that fits a type id. Each class spec ties a table's rows to one type id, and
 * MakeFieldEffect turns that spec into an object.
 */
#include "effects/CensorBlurEffects.h"

#include <iterator>

#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"

namespace {

// RenderCensor looks these fields up by key and repeats some of the numbers as its own fallbacks
// (2 for type, 10 for intensity and both sizes), so change the two places together.
constexpr LFieldSpec kCensor[] = {
    {"enabled", LFieldKind::kSwitch, 1, 0, 0, 0, kFieldTested},
    {"type", LFieldKind::kInt, 2, 0, 0, 0, kFieldSplitCopied, 0},  // 0 darken, 1 pixelate, 2 blur
    {"intensity", LFieldKind::kNumber, 10, 0, 0, 50},
    {"positionx", LFieldKind::kNumber, 0, 0, -100, 100},
    {"positiony", LFieldKind::kNumber, 0, 0, -100, 100},
    {"sizex", LFieldKind::kNumber, 10, 0, 0, 50},
    {"sizey", LFieldKind::kNumber, 10, 0, 0, 50},
    {"shape", LFieldKind::kInt, 0, 0, 0, 0, kFieldSplitCopied, -1},  // 0 rectangle, else ellipse
};
// Editors address the parameters in this order: the intensity comes last.
constexpr int8_t kCensorParamOrder[] = {0, 3, 4, 5, 6, 2};

constexpr LFieldSpec kRadialBlur[] = {
    {"s", LFieldKind::kNumber, 5, 0, 0, 50, kFieldTested},
};

// kCensorParamOrder holds row indices of kCensor, so inserting or moving a row means renumbering
// it. Rows 1 and 7, type and shape, are left out of it.
constexpr LFieldClassSpec kCensorSpec = {kEffectTypeCensor,
                                         kCensor,
                                         static_cast<int32_t>(std::size(kCensor)),
                                         kFieldClassSelfKeysOnly,
                                         kCensorParamOrder,
                                         static_cast<int32_t>(std::size(kCensorParamOrder))};
// The row count is a literal 1, so a second row in kRadialBlur needs both of these specs changed.
constexpr LFieldClassSpec kCircularBlurSpec = {kEffectTypeCircularBlur, kRadialBlur, 1, 0};
constexpr LFieldClassSpec kRadialBlurSpec = {kEffectTypeRadialBlur, kRadialBlur, 1, 0};

}  // namespace

LEffect* MakeCensorBlurEffect(int32_t typeId) {
  switch (typeId) {
    case kEffectTypeCensor: return MakeFieldEffect<LEffectSwitchParam>(kCensorSpec);
    case kEffectTypeCircularBlur: return MakeFieldEffect<LEffect>(kCircularBlurSpec);
    case kEffectTypeRadialBlur: return MakeFieldEffect<LEffect>(kRadialBlurSpec);
    default: return nullptr;
  }
}
