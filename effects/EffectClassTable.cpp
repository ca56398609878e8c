/*
 * Makes effect objects from their numeric type ids through an array of maker functions indexed by
 * id. The array is filled on first use, from the filter id range and then from the built-in list,
 * and later registrations overwrite its slots. MakeEffect refuses an id without a class, loads the
 * slot and calls what it finds, falling back to a kept-text effect when the slot is empty. The
 * slots are atomic, so one thread can register a maker while another creates effects, with no
 * lock.
 */
#include "effects/EffectClassTable.h"

#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "effects/CensorBlurEffects.h"
#include "effects/ColorCurvesEffect.h"
#include "effects/ColorToneEffects.h"
#include "effects/CropAspectEffects.h"
#include "effects/EffectTypes.h"
#include "effects/FadeInEffect.h"
#include "effects/FilmTextureEffects.h"
#include "effects/GeometryEffects.h"
#include "effects/GreenScreenEffect.h"
#include "effects/KeptTextEffect.h"
#include "effects/LensFlareEffect.h"
#include "effects/LookEffects.h"
#include "effects/MotionDistortionEffects.h"
#include "effects/OneParamEffects.h"
#include "effects/PanZoomEffect.h"
#include "effects/SpeedRampEffect.h"
#include "effects/PerspectiveWarp.h"
#include "effects/SimpleTextOverlayEffect.h"
#include "effects/SplitScreenEffect.h"
#include "effects/TimingRotateEffects.h"
#include "effects/TransformEffects.h"
#include "effects/TypeOnlyEffect.h"
#include "effects/VirtualDubFilterEffect.h"

namespace {

// Adapts a class with a default constructor to the LEffectMaker signature. The id is ignored
// because T alone decides the class, and a null from a failed allocation goes on to the caller.
template <typename T>
LEffect* Make(int32_t) {
  return CheckedNew<T>();
}

// One class serves the whole filter range, so the object has to be told which id it stands for.
LEffect* MakeFilter(int32_t typeId) { return CheckedNew<LVirtualDubFilterEffect>(typeId); }

// This maker is never stored by the code here: MakeEffect picks it when a slot is null.
LEffect* MakeKeptText(int32_t typeId) { return CheckedNew<LKeptTextEffect>(typeId); }

LEffect* MakeTypeOnly(int32_t typeId) { return CheckedNew<LTypeOnlyEffect>(typeId); }

struct LBuiltInClass {
  int32_t typeId;
  LEffectMaker maker;
};

// A typeId is used as an array index without a check, so a new row must stay within 0 to
// kEffectTypeLastAudio. If an id were listed twice, the later row would win. Makers named in
// several rows receive the id and choose by it, while a Make<T> row ties one id to one class.
// Being constexpr, the list is ready before any code runs, even when the table is first used
// during static initialization.
constexpr LBuiltInClass kBuiltIn[] = {
    {kEffectTypeBlackAndWhite, Make<LBlackAndWhiteEffect>},
    {kEffectTypeSepia, Make<LSepiaEffect>},
    {kEffectTypeNegative, Make<LNegativeEffect>},
    {kEffectTypeEdgeDetection, Make<LEdgeDetectionEffect>},
    {kEffectTypePosterize, Make<LPosterizeEffect>},
    {kEffectTypeOilPainting, Make<LOilPaintingEffect>},
    {kEffectTypeHueCycle, Make<LHueCycleEffect>},
    {kEffectTypePixelate, Make<LPixelateEffect>},
    {kEffectTypeSaturation, Make<LSaturationEffect>},
    {kEffectTypeHue, Make<LHueEffect>},
    {kEffectTypeTemperature, Make<LTemperatureEffect>},
    {kEffectTypeTransparency, Make<LTransparencyEffect>},
    {kEffectTypeAutoLevels, Make<LAutoLevelsEffect>},
    {kEffectTypeExposure, Make<LExposureEffect>},
    {kEffectTypeMotionBlur, Make<LMotionBlurEffect>},
    {kEffectTypeDiffuse, Make<LDiffuseEffect>},
    {kEffectTypeGlow, Make<LGlowEffect>},
    {kEffectTypeSplitScreen, Make<LSplitScreenEffect>},
    {kEffectTypeInterlace, Make<LInterlaceEffect>},
    {kEffectTypeXRay, Make<LXRayEffect>},
    {kEffectTypeDream, Make<LDreamEffect>},
    {kEffectTypeBlur, Make<LBlurEffect>},
    {kEffectTypeSharpen, Make<LSharpenEffect>},
    {kEffectTypePanZoom, Make<LPanZoomEffect>},
    {kEffectTypeAutoFix, Make<LAutoFixEffect>},
    {kEffectTypeSunglow, Make<LSunglowEffect>},
    {kEffectTypeElectric, Make<LElectricEffect>},
    {kEffectTypeRedwood, Make<LRedwoodEffect>},
    {kEffectTypeAqua, Make<LAquaEffect>},
    {kEffectTypeOrchidLight, Make<LOrchidLightEffect>},
    {kEffectTypeMotion, MakeGeometryEffect},
    {kEffectTypeZoom, MakeGeometryEffect},
    {kEffectTypeRotation, MakeTransformEffect},
    {kEffectTypeScale, MakeTransformEffect},
    {kEffectTypePosition, MakeTransformEffect},
    {kEffectTypeWrap, MakeTransformEffect},
    {kEffectTypePlaceIn360, MakeTransformEffect},
    {kEffectTypeHorizontalRotation, MakeTransformEffect},
    {kEffectTypeVerticalRotation, MakeTransformEffect},
    {kEffectTypeSpinRotation, MakeTransformEffect},
    {kEffectTypeCrop, MakeCropAspectEffect},
    {kEffectTypeCropToAspect, MakeCropAspectEffect},
    {kEffectTypeStretchToAspect, MakeCropAspectEffect},
    {kEffectTypeLetterboxToAspect, MakeCropAspectEffect},
    {kEffectTypeBlurPadToAspect, MakeCropAspectEffect},
    {kEffectTypeWaves, MakeMotionDistortionEffect},
    {kEffectTypeRipple, MakeMotionDistortionEffect},
    {kEffectTypeRaindrops, MakeMotionDistortionEffect},
    {kEffectTypeShake, MakeMotionDistortionEffect},
    {kEffectTypeFlip, MakeMotionDistortionEffect},
    {kEffectTypeOldFilm, MakeFilmTextureEffect},
    {kEffectTypeNoise, MakeFilmTextureEffect},
    {kEffectTypeNightVision, MakeFilmTextureEffect},
    {kEffectTypeDots, MakeFilmTextureEffect},
    {kEffectTypeColorAdjustments, MakeColorToneEffect},
    {kEffectTypeTwoTone, MakeColorToneEffect},
    {kEffectTypeTint, MakeColorToneEffect},
    {kEffectTypeNoiseReduction, MakeColorToneEffect},
    {kEffectTypeGreenScreen, Make<LGreenScreenEffect>},
    {kEffectTypeFadeIn, Make<LFadeInEffect>},
    {kEffectTypeCensor, MakeCensorBlurEffect},
    {kEffectTypeCircularBlur, MakeCensorBlurEffect},
    {kEffectTypeRadialBlur, MakeCensorBlurEffect},
    {kEffectTypeVignette, MakeLookEffect},
    {kEffectTypeBorder, MakeLookEffect},
    {kEffectTypeTiles, MakeLookEffect},
    {kEffectTypeCartoon, MakeLookEffect},
    {kEffectTypeMirror, MakeLookEffect},
    {kEffectTypeShadow, MakeLookEffect},
    {kEffectTypeColorCurves, Make<LColorCurvesEffect>},
    {kEffectTypeSpeedRamp, Make<LSpeedRampEffect>},
    {kEffectTypeFreezeFrame, Make<LFreezeFrameEffect>},
    {kEffectTypeFrameInterpolation, Make<LFrameInterpolationEffect>},
    {kEffectTypeRotate, Make<LRotateEffect>},
    {kEffectTypeLensFlare, Make<LLensFlareEffect>},
    {kEffectTypeSimpleTextOverlay, Make<LSimpleTextOverlayEffect>},
    {kEffectTypePerspectiveCorrection, MakePerspectiveEffect},
    {kEffectTypePerspectiveDistortion, MakePerspectiveEffect},
    {kEffectTypeClearMask, MakeTypeOnly},
    {kEffectTypePan, Make<LPanEffect>},
    {kEffectTypeAmRadio, MakeTypeOnly},
    {kEffectTypeTelephone, MakeTypeOnly},
};

// One slot per id up to the last audio id; empty slots make kept-text effects.
struct LMakerTable {
  // The + 1 makes the last audio id itself a valid index.
  std::atomic<LEffectMaker> makers[kEffectTypeLastAudio + 1];

  LMakerTable() {
    // Null is what MakeEffect reads as an empty slot, and before C++20 a default-constructed
    // atomic holds no guaranteed value. Relaxed stores are enough in this constructor, since the
    // initialization of the static in Table() makes other threads wait and then see its writes.
    for (auto& m : makers) m.store(nullptr, std::memory_order_relaxed);
    for (int32_t id = kEffectTypeFirstFilter; id <= kEffectTypeLastFilter; ++id)
      makers[id].store(MakeFilter, std::memory_order_relaxed);
    // This comes after the filter range, so a built-in class listed for a filter id would replace
    // MakeFilter there.
    for (const LBuiltInClass& c : kBuiltIn) makers[c.typeId].store(c.maker, std::memory_order_relaxed);
  }
};

LMakerTable& Table() {
  // A local static is built once, on the first call, even if several threads arrive together. It
  // also lets a static initializer elsewhere register a class before this file's own globals would
  // have been set up.
  static LMakerTable table;
  return table;
}

}  // namespace

// Sets the maker for every id from first to last, both included, that has a class; ids without one
// are passed over. Effects already made are not touched, only later MakeEffect calls see the
// change. A null maker returns the ids to kept-text effects.
void RegisterEffectClass(int32_t first, int32_t last, LEffectMaker maker) {
  if (first < 0) first = 0;
  // Clamping keeps the index inside the array and the loop short: a range of -5 to 3 visits 0 to
  // 3, and one wholly outside the table visits nothing.
  if (last > kEffectTypeLastAudio) last = kEffectTypeLastAudio;
  for (int32_t id = first; id <= last; ++id)
    if (EffectTypeHasClass(id)) Table().makers[id].store(maker, std::memory_order_release);
}

// A null result means either that the id has no class or that the maker returned null, for
// instance when memory ran out.
LEffect* MakeEffect(int32_t typeId) {
  // The index below has no other bounds check, so it relies on this test refusing ids outside 0 to
  // kEffectTypeLastAudio.
  if (!EffectTypeHasClass(typeId)) return nullptr;
  // The acquire pairs with the release in RegisterEffectClass: a thread that gets a new maker also
  // sees what the registering thread wrote before storing it. Loading once into a local keeps the
  // null test and the call on the same pointer if the slot changes in between.
  LEffectMaker maker = Table().makers[typeId].load(std::memory_order_acquire);
  return (maker ? maker : MakeKeptText)(typeId);
}
