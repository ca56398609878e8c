// Decoding a stream into a cache entry: the free-space check, the copy into
// an LAudioCacheWriter with progress, and the entry of a source file made
// once and found again afterwards.
#pragma once

#include <cstdint>

#include "base/AudioSource.h"

class LProgressSink;

// Decodes the whole source into the id's files; *frameCount gets the
// frames written. 0 done, 1 cancelled, 2 failed (too little free space,
// files that cannot be written).
int32_t ProcessAudioIntoCache(LProgressSink* progress, const LAudioSourceRef& source, uint16_t id,
                              int64_t* frameCount);
