// The node of the Simple Text Overlay effect: its document drawn over the
// clip with its look, by the text overlay source. The program's effect node
// factory asks here first.
#pragma once

class LEffect;
class LFrameSourcePtr;

// False for other effects (out untouched).
bool BuildSimpleTextOverlayNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
