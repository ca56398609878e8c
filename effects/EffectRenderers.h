// The program's side of the effect renderers: the effect classes that join
// the class table at start-up (lens and light, looks) and the one entry that
// builds the render node of every effect that has a kernel node here.
#pragma once

class LEffect;
class LFrameSourcePtr;
struct LImageFormat;

// Puts the lens, light and look classes into the class table
// (RegisterEffectClass). Idempotent.
void RegisterEffectRenderClasses();

// The node of the effect over upstream when one of the renderers has it;
// false leaves out untouched (the caller passes frames through).
bool BuildRenderedEffectNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                             const LImageFormat& target);
