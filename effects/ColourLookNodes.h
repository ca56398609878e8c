// The render nodes of Auto Fix, Color Boost, Amber, Nocturnal, Local Focus,
// Vintage and Liquid Resize, with the two kernels only they use
// (EqualizeLightness, MakeLumaImage).
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
class LProgressSink;
struct LImageBuffer;

// The node of one of these effects over upstream; false for other effects.
bool BuildColourLookNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Lightness pulled 40 % toward its equalised histogram value; alpha 255.
// 0 done, 2 for an image that is not BGRA32.
int32_t EqualizeLightness(LProgressSink& sink, LImageBuffer& image);
// A grey copy by the Rec. 709 weights (trunc), alpha kept; stops early on
// cancel. The destination is allocated like the source.
void MakeLumaImage(LImageBuffer& destination, const LImageBuffer& source, LProgressSink& sink);
// Color Boost's blur radius for a frame: max(1, min(W, H) x 20 / 1080).
double ColorBoostRadius(int32_t width, int32_t height);
