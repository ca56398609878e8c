// The audio decoder transform of the Media Foundation role over libavcodec:
// compressed packets in, interleaved 32-bit float blocks out.
#pragma once

#include <cstdint>

class LMfTransform;

// The transform for an audio input subtype, or null when libavcodec has no
// decoder for it.
LMfTransform* CreateLavcAudioTransform(uint32_t subtype);
