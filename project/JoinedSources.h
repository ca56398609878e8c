// The streams that play a joined video: its members' frames one after
// another with the transition at each junction, and their sound with
// cross-fades. Both play from a private copy of the project, so later
// edits never reach a playing stream, and open a member only when its
// segment is reached.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"
#include "project/Handles.h"
#include "project/RenderNodes.h"
#include "project/clips/JoinedClip.h"

class LProject;

// The source in pixel format 0 brought to the output's size by the
// settings' fit mode (stretch, crop, scale or pad).
LFrameSourcePtr FitSourceToOutput(const LFrameSourcePtr& source, const LRenderOutput& output,
                                  const LRenderSettings& settings);

// The sample rate and channel count that more than 80 % of the members'
// sound time uses (the settings' defaults without sound).
void ChooseJoinedAudioFormat(const LClip* const* clips, uint64_t count, int32_t* rate, int32_t* channels);

// Null (state 2) when a member is not in the project.
LFrameSourcePtr OpenJoinedFrameSource(const LProject& project, const LRenderOutput& output,
                                      const LRenderSettings& settings, const LHandle* members, uint64_t count,
                                      const LTransition* transition);

// State 2 (silence) when a member is not in the project.
LAudioSourceRef OpenJoinedAudioSource(const LProject& project, const LHandle* members, uint64_t count,
                                      int64_t crossfadeMs);
