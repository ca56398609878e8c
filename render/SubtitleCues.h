// The cues of a sequence's main subtitle track as the subtitle layer draws
// them: each at its time-line span, its picture made from a private copy of
// the cue (so later edits never reach a playing chain) by the cue's own
// source node.
#pragma once

#include <vector>

#include "render/SubtitleOverlaySource.h"

class LProject;
class LSequence;

std::vector<LOverlayCue> CollectSubtitleCues(const LSequence& sequence, LProject* project);
// Makes CollectSubtitleCues the registered LSubtitleCueHook.
void RegisterSubtitleCueHook();
