// The Old Photo node: per frame sepia, a grey style, the vintage tone
// (effects/kernels/TonalLook.h) and the "Water Damage" film texture, in
// that order. The sepia and grey-style steps are shared with other nodes.
#pragma once

#include <cstdint>

class LEffect;
class LFocusBlur;
class LFrameSourcePtr;
class LProgressSink;
struct LImageBuffer;

// Each BGRA32 pixel toward its sepia tone by strength (0..1); alpha kept.
void ApplySepia(double strength, LProgressSink& sink, LImageBuffer& frame);
// Styles 0 to 8 (others 2): a greying by the style's weights mixed in by
// strength, then for styles 4 to 8 a tone curve and a finish (5 blurs
// around the centre through focus, which keeps its map between frames).
// 0 done, 1 cancelled, 2 failed.
int32_t ApplyGrayStyle(LFocusBlur& focus, int32_t style, uint8_t strength, LProgressSink& sink, LImageBuffer& frame);

// The node of an Old Photo effect over upstream; false for other effects.
bool BuildOldPhotoNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
