// The run behind the audio-enhance command: a clip's sound in, an enhanced
// audio record out. The audio layer registers its enhancement at start-up;
// the command reaches it here.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LAudioInfo;
class LProgressSink;

// 0 done, 1 cancelled, 2 failed; the input reference is released at the end.
using LAudioEnhanceRun = int32_t (*)(LProgressSink* progress, LAudioSourceRef input, LAudioInfo* output);

// Null removes it.
void SetAudioEnhanceRun(LAudioEnhanceRun run);
LAudioEnhanceRun GetAudioEnhanceRun();
// The registered run, or 2 when none is registered.
int32_t RunAudioEnhance(LProgressSink* progress, LAudioSourceRef input, LAudioInfo* output);
