// The call the object removal dialog makes once the user painted the mask:
// the clip's source with the painted objects removed, by inpainting each
// frame's tiles (every mode but 1) or by covering them with the clip's
// motion-removal background (mode 1, "Motion Removal").
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "frame/FrameSource.h"

struct LImageBuffer;

inline constexpr int32_t kObjectRemovalMotionMode = 1;

// Mode 1 scans the whole clip first (progress and cancel through the sink);
// a failed or cancelled scan gives the null source.
LFrameSourcePtr BuildObjectRemovalSource(LProgressSink& sink, const LFrameSourcePtr& upstream,
                                         const LImageBuffer& mask, int32_t mode);
