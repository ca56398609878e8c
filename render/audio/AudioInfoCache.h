// The project model's LAudioInfo over the audio cache: its segments as the
// cache's segment lists, loading an entry into it, playing it, and decoding
// or converting its audio into new cache entries. Every segment of an
// LAudioInfo holds its id; the segment lists handed out here hold none.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/cache/CachedAudioSource.h"
#include "base/media/AudioSource.h"

class LAudioInfo;
class LProgressSink;

// The info's segments; false (reported, the list empty) when memory ran out.
bool AudioInfoSegments(const LAudioInfo& info, std::vector<LAudioSegment>* segments);
int64_t AudioInfoLength(const LAudioInfo& info);
// Destroys the info's segments (each releasing its id) and makes copies of
// the given ones, each holding its id; the info's data blocks stay.
void SetAudioInfoSegments(LAudioInfo* info, const std::vector<LAudioSegment>& segments, int32_t rate,
                          int32_t channels);

// The whole entry as the only segment, with the rate and channels of its
// ".audinfo" and its stored gain level: false (info unchanged) unless the
// entry is complete and holds exactly expectedFrames frames.
bool LoadAudioInfoFromCacheId(LAudioInfo* info, uint16_t id, int64_t expectedFrames);

// A stream playing the info's segments in order (state 1 without any).
LAudioSourceRef OpenAudioInfoSource(const LAudioInfo& info);

// Decodes the source into a new entry and makes it the info's only segment,
// with the source's format. 0 done, 1 cancelled, 2 failed (info unchanged).
int32_t RenderAudioInfoToCache(LProgressSink* progress, LAudioInfo* info, const LAudioSourceRef& source);
// Brings the info to another rate and channel count by rendering its
// converted audio into a new entry; an empty info only takes the format.
int32_t ConvertAudioInfoFormat(LProgressSink* progress, LAudioInfo* info, int32_t rate, int32_t channels);
