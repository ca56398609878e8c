/*
 * Moves audio between project records and the audio cache and keeps the references on cache ids
 * balanced while doing so. A record stores its segments as a linked list, while the cache
 * functions work on vectors, so the code converts between the two. A record holds one reference
 * per segment; a vector that comes from rendering or goes into conversion has its own, given back
 * once the record has taken its share.
 */
#include "render/audio/AudioInfoCache.h"

#include <new>

#include "audio/cache/AudioCacheDecode.h"
#include "audio/cache/AudioCacheStore.h"
#include "base/containers/CheckedAlloc.h"
#include "project/AudioInfo.h"

namespace {

// Releases once per list element, so an id that occurs twice is released twice, matching one
// reference for each element.
void ReleaseAll(const std::vector<LAudioSegment>& segments) {
  for (const LAudioSegment& segment : segments) ReleaseAudioCacheId(segment.id);
}

}  // namespace

// The copied list takes no references: its ids stay valid only as long as the info or another
// holder keeps them.
bool AudioInfoSegments(const LAudioInfo& info, std::vector<LAudioSegment>* segments) {
  segments->clear();
  // The standard list throws when memory runs out; nothing leaves here.
  try {
    for (const LAudioCacheEntry* e = info.segments; e; e = e->next)
      segments->push_back(LAudioSegment{e->cacheId, e->frameCount, e->gain, e->startFrame});
  } catch (const std::bad_alloc&) {
    segments->clear();
    ReportAllocationFailure();
    return false;
  }
  return true;
}

int64_t AudioInfoLength(const LAudioInfo& info) {
  int64_t total = 0;
  for (const LAudioCacheEntry* e = info.segments; e; e = e->next) total += e->frameCount;
  return total;
}

void SetAudioInfoSegments(LAudioInfo* info, const std::vector<LAudioSegment>& segments, int32_t rate,
                          int32_t channels) {
  // Built without holders, then copied by the project model's own list copy,
  // which takes one holder per segment the way every copy of an info does.
  LAudioCacheEntry* plain = nullptr;
  // Points at the pointer to fill next, so the first node needs no special case and the segments
  // keep their order.
  LAudioCacheEntry** link = &plain;
  for (const LAudioSegment& segment : segments) {
    auto* entry = new (std::nothrow) LAudioCacheEntry();
    if (!entry) {
      ReportAllocationFailure();
      continue;
    }
    entry->cacheId = segment.id;
    entry->frameCount = segment.frameCount;
    entry->gain = segment.gain;
    entry->startFrame = segment.startFrame;
    *link = entry;
    link = &entry->next;
  }
  // The blocks are taken out while Clear runs and put back afterwards, so replacing the segments
  // does not discard them.
  LAudioInfoBlock* blocks = info->blocks;
  info->blocks = nullptr;
  info->Clear();
  info->blocks = blocks;
  info->segments = CopyAudioCacheEntryList(plain);
  info->sampleRate = rate;
  info->channels = static_cast<uint8_t>(channels);
  while (plain) {
    LAudioCacheEntry* next = plain->next;
    delete plain;
    plain = next;
  }
}

bool LoadAudioInfoFromCacheId(LAudioInfo* info, uint16_t id, int64_t expectedFrames) {
  LAudioSegment segment;
  int32_t rate = 0;
  int32_t channels = 0;
  // No temporary holder: releasing it could delete an entry nobody holds.
  if (!LoadCacheEntrySegment(id, expectedFrames, &segment, &rate, &channels)) return false;
  // The record keeps its channel count in a byte.
  if (channels < 1 || channels > 255) return false;
  // The one-element list is built before the call, so when its allocation throws, the info is
  // still unchanged.
  try {
    SetAudioInfoSegments(info, {segment}, rate, channels);
  } catch (const std::bad_alloc&) {
    ReportAllocationFailure();
    return false;
  }
  return true;
}

LAudioSourceRef OpenAudioInfoSource(const LAudioInfo& info) {
  std::vector<LAudioSegment> segments;
  if (!AudioInfoSegments(info, &segments)) return LAudioSourceRef();
  auto* source = new (std::nothrow)
      LCachedAudioSource(segments.data(), static_cast<int32_t>(segments.size()), info.sampleRate, info.channels);
  if (!source) ReportAllocationFailure();
  return LAudioSourceRef(source);
}

int32_t RenderAudioInfoToCache(LProgressSink* progress, LAudioInfo* info, const LAudioSourceRef& source) {
  std::vector<LAudioSegment> segments;
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t status = RenderSegmentsToCache(progress, &segments, &rate, &channels, source);
  // On failure the info keeps its old segments, but the list gives up its references either way.
  if (status == 0) SetAudioInfoSegments(info, segments, rate, channels);
  ReleaseAll(segments);  // the info holds its own now
  return status;
}

int32_t ConvertAudioInfoFormat(LProgressSink* progress, LAudioInfo* info, int32_t rate, int32_t channels) {
  if (info->sampleRate == rate && info->channels == channels) return 0;
  // Without frames there is nothing to convert, so the record just takes the new rate and channel
  // count.
  if (AudioInfoLength(*info) <= 0) {
    info->sampleRate = rate;
    info->channels = static_cast<uint8_t>(channels);
    return 0;
  }
  std::vector<LAudioSegment> segments;
  if (!AudioInfoSegments(*info, &segments)) return 2;
  for (const LAudioSegment& segment : segments) AddAudioCacheIdRef(segment.id);  // the list's own, as converting expects
  int32_t newRate = info->sampleRate;
  int32_t newChannels = info->channels;
  int32_t status = ConvertSegmentsFormat(progress, &segments, &newRate, &newChannels, rate, channels);
  if (status == 0) SetAudioInfoSegments(info, segments, newRate, newChannels);
  // The conversion may have put other ids into the list; the references given back are those of
  // the list as it is now.
  ReleaseAll(segments);
  return status;
}
