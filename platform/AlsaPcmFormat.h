// What the ALSA playback, capture and mixer code shares: the library's own
// error printing silenced (a missing card is normal here and reported
// through our results), setting the hardware format exactly (no resampling
// inside the sound system) and asking a PCM for the format it prefers.
#pragma once

#include <cstdint>

#include "platform/PcmOutput.h"

typedef struct _snd_pcm snd_pcm_t;

void SilenceAlsaErrors();

// Access, sample format, channels and rate exactly; the buffer and period
// asked for (half a second and 10 ms by default) and written back. 0,
// kPcmErrorFormat or kPcmErrorDevice.
int32_t AlsaSetHardwareFormat(snd_pcm_t* pcm, LPcmConfig* config);
// The rate nearest 48000 Hz and the channel count nearest 2 the PCM takes;
// 0 for what cannot be asked.
void AlsaNativeFormat(snd_pcm_t* pcm, int32_t* rate, int32_t* channels);
