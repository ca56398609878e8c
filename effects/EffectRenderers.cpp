#include "effects/EffectRenderers.h"

#include "effects/AspectRatioNodes.h"
#include "effects/CensorNode.h"
#include "effects/CropZoomNode.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectTypes.h"
#include "effects/LensLightEffects.h"
#include "effects/StyliseNodes.h"
#include "effects/TransparencyFilter.h"
#include "frame/FrameSource.h"

void RegisterEffectRenderClasses() {
  for (int32_t id : {kEffectTypeFisheye, kEffectTypeFisheyeRemoval, kEffectTypeDirectionalBlur, kEffectTypeSpotlight,
                     kEffectTypeViewIn360})
    RegisterEffectClass(id, id, MakeLensLightEffect);
}

bool BuildRenderedEffectNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                             const LImageFormat&) {
  return BuildTransparencyNode(out, upstream, effect) || BuildStyliseNode(out, upstream, effect) ||
         BuildCropZoomNode(out, upstream, effect) || BuildAspectRatioNode(out, upstream, effect) ||
         BuildCensorNode(out, upstream, effect);
}
