// Two questions the sequence window, the editing commands and the clip
// preview ask of the open project.
#pragma once

#include "project/Handles.h"

class LProject;

// True when the handle names a track clip whose track is locked.
bool IsClipTrackLocked(LProject& project, LHandle clipHandle);
// The multicam flag of the current sequence (the default sequence's when
// the current sequence handle names no clip).
bool IsCurrentSequenceMulticam(const LProject& project);
