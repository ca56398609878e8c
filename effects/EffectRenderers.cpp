/*
 * Connects the effect classes and render nodes of this folder to the rest of the program. One
 * function enters makers in the class table, which decides what object an effect type id becomes;
 * the other turns a finished effect into a render node by offering it to one builder after
 * another. The two share no state, but an effect must have been made before a node can be built
 * for it.
 */
#include "effects/EffectRenderers.h"

#include "effects/AspectRatioNodes.h"
#include "effects/BlurDetailNodes.h"
#include "effects/CensorNode.h"
#include "effects/ColorLookupTableFilter.h"
#include "effects/ColourFocusEffects.h"
#include "effects/ColourGradeNodes.h"
#include "effects/ColourLookNodes.h"
#include "effects/ColourNodes.h"
#include "effects/CropZoomNode.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectTypes.h"
#include "effects/FilmLightNodes.h"
#include "effects/FilmTextures.h"
#include "effects/FreezePositionNodes.h"
#include "effects/GeometryDistortionNodes.h"
#include "effects/GlowBlurNodes.h"
#include "effects/LensFlareEffect.h"
#include "effects/LensLightEffects.h"
#include "effects/LevelsGradientEffects.h"
#include "effects/LookFilterEffects.h"
#include "effects/OldPhotoFilter.h"
#include "effects/PerspectiveWarp.h"
#include "effects/SingleParamNodes.h"
#include "effects/StyliseNodes.h"
#include "effects/TimedPixelNodes.h"
#include "effects/TransparencyFilter.h"
#include "frame/FrameSource.h"

// Belongs at start-up, before other threads make effects: until a type is registered here, the
// table makes it as an LKeptTextEffect. A second call changes nothing, since it puts the same
// makers in again.
void RegisterEffectRenderClasses() {
  // First and last are the same id in these calls, so types whose ids lie between the listed ones
  // keep their makers.
  for (int32_t id : {kEffectTypeFisheye, kEffectTypeFisheyeRemoval, kEffectTypeDirectionalBlur, kEffectTypeSpotlight,
                     kEffectTypeViewIn360})
    RegisterEffectClass(id, id, MakeLensLightEffect);
  for (int32_t id : {kEffectTypeColorLookupTable, kEffectTypeGlitch, kEffectTypeDustScratches, kEffectTypeOldPhoto})
    RegisterEffectClass(id, id, MakeLookFilterEffect);
  for (int32_t id : {kEffectTypeColorBalance, kEffectTypeColorBoost, kEffectTypeLiquidResize, kEffectTypeLocalFocus,
                     kEffectTypeVintage, kEffectTypeAmber, kEffectTypeNocturnal})
    RegisterEffectClass(id, id, MakeColourFocusEffect);
  RegisterEffectClass(kEffectTypeLevels, kEffectTypeLevels, MakeLevelsGradientEffect);
  RegisterEffectClass(kEffectTypeGradientMap, kEffectTypeGradientMap, MakeLevelsGradientEffect);
}

bool BuildRenderedEffectNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                             const LImageFormat& target) {
  // The chain stops at the first builder that returns true, so the order decides if two would
  // accept the same effect. An effect nobody takes has been through all twenty, and the false
  // result leaves the fallback to the caller. Only the geometry distortion and freeze position
  // builders are given target.
  return BuildTransparencyNode(out, upstream, effect) || BuildStyliseNode(out, upstream, effect) ||
         BuildCropZoomNode(out, upstream, effect) || BuildAspectRatioNode(out, upstream, effect) ||
         BuildCensorNode(out, upstream, effect) || BuildColorLookupTableNode(out, upstream, effect) ||
         BuildSingleParamNode(out, upstream, effect) || BuildGlowBlurNode(out, upstream, effect) ||
         BuildColourNode(out, upstream, effect) || BuildGeometryDistortionNode(out, upstream, effect, target) ||
         BuildBlurDetailNode(out, upstream, effect) || BuildFilmLightNode(out, upstream, effect) ||
         BuildFreezePositionNode(out, upstream, effect, target) || BuildPerspectiveNode(out, upstream, effect) ||
         BuildLensFlareNode(out, upstream, effect) || BuildDustScratchesNode(out, upstream, effect) ||
         BuildColourGradeNode(out, upstream, effect) ||
         BuildColourLookNode(out, upstream, effect) ||
         BuildTimedPixelNode(out, upstream, effect) ||
         BuildOldPhotoNode(out, upstream, effect);
}
