/*
 * Builds and runs the render nodes that regrade a frame's colours. BuildColourGradeNode picks a
 * state struct and a render function by type id. The state is constructed from the effect and
 * holds the tables or looks that stay the same between frames, while the render function reads the
 * keyed values at progress p and changes the frame in place. A render function returns false when
 * the frame could not be produced. ApplyToneCurves is also open to other nodes that need the same
 * four-curve pass.
 */
#include "effects/ColourGradeNodes.h"

#include <cmath>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectFilter.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/StatefulEffectFilter.h"
#include "effects/KernelEffectFilter.h"
#include "effects/LevelsGradientEffects.h"
#include "effects/kernels/ColorBalance.h"
#include "effects/kernels/ToneLooks.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/kernels/CurveTables.h"
#include "image/kernels/GradientTable.h"
#include "image/kernels/PixelKernels.h"
#include "project/Effect.h"

namespace {

bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.GetBits();
}


// Reads the keyed value of an effect that is itself a parameter. Other effects give 0, which the
// callers here then use as their strength.
double OwnValueAt(const LEffect& effect, double p) {
  auto* n = dynamic_cast<const LEffectParam*>(&effect);
  return n ? n->ValueAt(p) : 0;
}

// Levels: the effect copy holds the four curves with their tables.
struct LLevelsState {
  explicit LLevelsState(const LEffect& e) {
    if (auto* l = dynamic_cast<const LLevelsEffect*>(&e))
      for (int i = 0; i < 4; ++i) curves[i] = l->curves[i];
    // The tables are built even when the cast fails and the curves keep their defaults, because
    // ApplyToneCurves reads the tables without building them.
    for (LLevelsCurve& c : curves) BuildToneCurveTable(c);
  }
  LLevelsCurve curves[4];
};

bool RenderLevels(LLevelsState& s, const LEffect&, LProgressSink& sink, LImageBuffer& frame, double) {
  LQuietProgressSink quiet(&sink);
  // Only 2, an unusable image, fails the frame. A cancelled pass returns 1 and still counts as
  // rendered.
  return ApplyToneCurves(s.curves, quiet, frame) != 2;
}

struct LGradientMapState {
  explicit LGradientMapState(const LEffect& e) {
    auto* g = dynamic_cast<const LGradientMapEffect*>(&e);
    table.Build(g ? g->stops : LGradientMapEffect::DefaultStops());
    overlay = g && g->overlay;
  }
  LGradientTable table;
  bool overlay = false;
  LImageBuffer work;
};

bool RenderGradientMap(LGradientMapState& s, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame,
                       double p) {
  // The ramp is applied to a copy, because the blend below needs both the mapped colours and the
  // untouched frame.
  if (!s.work.CopyFrom(frame)) return false;
  LQuietProgressSink quiet(&sink);
  if (s.table.Apply(quiet, s.work) == 2) return false;
  const double v = std::trunc(OwnValueAt(effect, p) * 255);
  // The low byte is kept, not a clamped value: 0.5 gives 127 and 1 gives 255, while 1.5 gives 382,
  // which wraps to 126. A value that is not finite gives 0.
  const int32_t k = std::isfinite(v) ? static_cast<int32_t>(static_cast<int64_t>(v) & 0xFF) : 0;
  if (s.overlay)
    OverlayBlendImage(frame, s.work, k);
  else
    BlendTowardImage(frame, s.work, k);
  return true;
}

// SetColorBalanceFactors receives the values by position, so the order of these keys matters as
// much as their spelling.
const char* const kBalanceKeys[9] = {"scr", "smg", "syb", "mcr", "mmg", "myb", "hcr", "hmg", "hyb"};

struct LColorBalanceNodeState {
  explicit LColorBalanceNodeState(const LEffect&) {}
  LColorBalanceState balance;
};

bool RenderColorBalance(LColorBalanceNodeState& s, const LEffect& effect, LProgressSink& sink, LImageBuffer& frame,
                        double p) {
  float values[9];
  for (int i = 0; i < 9; ++i) {
    const double v = EffectNumberAt(effect, kBalanceKeys[i], p);
    // One damaged value falls back to 0, the field's starting value, and leaves the other eight in
    // effect.
    values[i] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
  }
  SetColorBalanceFactors(s.balance, values);
  LQuietProgressSink quiet(&sink);
  return ApplyColorBalance(s.balance, quiet, frame) == 0;
}

struct LSingleLookState {
  explicit LSingleLookState(const LEffect& e) {
    // RenderSingleLook branches on the type in the same way. The two must agree, or a look would
    // be applied with another look's setup.
    if (e.typeId == kEffectTypeElectric) InitElectricLook(look);
    else if (e.typeId == kEffectTypeRedwood) InitRedwoodLook(look);
    else InitAquaLook(look);
  }
  LToneLook look;
};

bool RenderSingleLook(LSingleLookState& s, const LEffect& effect, LProgressSink&, LImageBuffer& frame, double p) {
  // Only the intensity follows the keys. The rest of the look stays as the constructor left it.
  s.look.intensity = LookIntensity(OwnValueAt(effect, p));
  if (effect.typeId == kEffectTypeElectric) return ApplyElectricLook(s.look, frame) == 0;
  if (effect.typeId == kEffectTypeRedwood) return ApplyRedwoodLook(s.look, frame) == 0;
  return ApplyAquaLook(s.look, frame) == 0;
}

struct LOrchidState {
  explicit LOrchidState(const LEffect&) { InitOrchidLightLook(look); }
  LOrchidLightLook look;
};

bool RenderOrchid(LOrchidState& s, const LEffect& effect, LProgressSink&, LImageBuffer& frame, double p) {
  s.look.intensity = LookIntensity(OwnValueAt(effect, p));
  return ApplyOrchidLightLook(s.look, frame) == 0;
}

struct LSunglowState {
  explicit LSunglowState(const LEffect&) {}
  LSunglowLook look;
};

bool RenderSunglow(LSunglowState& s, const LEffect& effect, LProgressSink&, LImageBuffer& frame, double p) {
  s.look.intensity = LookIntensity(OwnValueAt(effect, p));
  return ApplySunglowLook(s.look, frame) == 0;
}


}  // namespace

bool IsIdentityToneCurve(const LLevelsCurve& c) {
  // The midtone is compared exactly, so a curve at 0.5001 is not an identity and is applied
  // through its table.
  return c.inputBlack == 0 && c.inputWhite == 255 && c.midtone == 0.5f && c.outputBlack == 0 && c.outputWhite == 255;
}

int32_t ApplyToneCurves(const LLevelsCurve curves[4], LProgressSink& sink, LImageBuffer& image) {
  if (!image.IsValid() || image.format != kPixelBgra32 || !image.GetBits()) return 2;
  LCurveTableSet set;
  // The set borrows the tables from the caller's curves, which must stay alive during the call. A
  // null entry marks a curve to skip, so an identity curve needs no built table.
  set.master = IsIdentityToneCurve(curves[0]) ? nullptr : curves[0].table;
  set.red = IsIdentityToneCurve(curves[1]) ? nullptr : curves[1].table;
  set.green = IsIdentityToneCurve(curves[2]) ? nullptr : curves[2].table;
  set.blue = IsIdentityToneCurve(curves[3]) ? nullptr : curves[3].table;
  const int32_t r = ApplyCurveTables(0, image.height, image, set, sink);
  // A cancel seen only after the walk has finished still gives 1, although the image is fully
  // processed by then.
  return r == 0 && sink.IsCancelled() ? 1 : r;
}

bool BuildColourGradeNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  // True means that the type belongs to this group. The result of making the node is not checked
  // here.
  switch (effect.typeId) {
    case kEffectTypeLevels:
      MakeStatefulNode<LLevelsState>(out, upstream, effect, RenderLevels);
      return true;
    case kEffectTypeGradientMap:
      MakeStatefulNode<LGradientMapState>(out, upstream, effect, RenderGradientMap);
      return true;
    case kEffectTypeColorBalance:
      MakeStatefulNode<LColorBalanceNodeState>(out, upstream, effect, RenderColorBalance);
      return true;
    case kEffectTypeElectric:
    case kEffectTypeRedwood:
    case kEffectTypeAqua:
      MakeStatefulNode<LSingleLookState>(out, upstream, effect, RenderSingleLook);
      return true;
    case kEffectTypeOrchidLight:
      MakeStatefulNode<LOrchidState>(out, upstream, effect, RenderOrchid);
      return true;
    case kEffectTypeSunglow:
      MakeStatefulNode<LSunglowState>(out, upstream, effect, RenderSunglow);
      return true;
    default:
      return false;
  }
}
