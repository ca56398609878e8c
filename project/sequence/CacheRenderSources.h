// The frame sources handed to the video cache to render a track clip or a
// transition ahead of playback, at preview size unless asked otherwise.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "project/RenderNodes.h"

class LProject;
class LTrackClip;

// The clip at the target's size (useTargetSize), else at its own size fitted
// into 768 × 432 (the target's proportions when its size is unknown); with
// effects its frame node, without them its content scaled to that size.
LFrameSourcePtr CreateClipCacheSource(LProject* project, LTrackClip& clip, int32_t targetWidth, int32_t targetHeight,
                                      bool useTargetSize, bool withEffects);

// The transition's frames over its span on the timeline, at the size (0:
// the current sequence's predominant aspect fitted into 768 × 432), at most
// 60 frames a second.
LFrameSourcePtr CreateTransitionCacheSource(LProject* project, const LTransitionCacheJob& job, int32_t width,
                                            int32_t height);
