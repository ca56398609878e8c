// The choice between the one-at-a-time and the four-lane (SSE) forms of the
// sample loops. Both forms give bit-identical floats (the folder is built
// without fused multiply-add), so the choice only changes speed.
#pragma once

// True when the processor has SSE and no test forced the scalar forms.
bool UseFourLanes();
// Tests force the one-at-a-time forms to compare them with the four-lane ones.
void ForceScalarAudioPaths(bool force);
