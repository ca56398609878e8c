// The title source factory: the frame generator of a title clip by its
// title type, and the template scene of an Animation title fitted to the
// clip's length. Types without a generator give a source that delivers
// no frames, so the clip renders transparent without failing the render.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

class LTitleClip;

LFrameSourcePtr CreateTitleFrameSource(const LTitleClip& clip, const LVideoFormat& requested);
// Type 17: the clip's template scene for its animation duration (whole
// frames of the output rate), cut or extended to the clip's length.
LFrameSourcePtr CreateTemplateSceneSource(const LTitleClip& clip, const LVideoFormat& requested);

// The animation duration snapped down to whole frames of the rate and
// back to milliseconds (halves up); 0 for a rate of 0.
int64_t SnapSceneDuration(int64_t animationMs, double frameRate);
