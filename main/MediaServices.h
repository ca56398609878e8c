// Start-up wiring of the media readers: the component store and the audio
// library's sample converters, which media reaches through hooks because
// audio is its neighbour, not a folder below it; and the other way round,
// the media readers the audio file opener falls back to.
#pragma once

#include "media/decoders/PcmSampleConverters.h"

void RegisterMediaServices();

// The audio library's converter for a stored sample kind, as start-up hands
// it to the PCM decoders (tests register the same).
LPcmSampleConverter AudioLibraryConverter(LPcmSampleKind kind);
