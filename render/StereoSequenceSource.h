// A sequence rendered as one stereoscopic stream: the sequence is rendered
// once for each eye (view 1 the left image, view 0 the right) and the two
// are composed in the output layout. The export's 3D output uses it.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "render/SequenceSegment.h"

class LProject;
class LSequence;

// The null source when either eye's render is null or the layout is
// outside 0..7. The options' view is replaced for each eye.
LFrameSourcePtr CreateStereoSequenceSource(const LSequence& sequence, const LProject& project,
                                           const LVideoFormat& wanted, const LSequenceSourceOptions& options,
                                           int32_t outputLayout);
