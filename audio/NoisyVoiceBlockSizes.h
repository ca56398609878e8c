// The block sizes the noisy-voice clean-up processor gives its audio
// processor base when that sets up (the base sizes a buffer from the first).
#pragma once

#include <cstdint>

// Always 1024 and 2048, whatever the rate, channels or model.
void NoisyVoiceBlockSizes(int32_t* first, int32_t* second);
