// LCachedFrameSource: plays a clip from its video cache files whenever the
// written part reaches at least 2000 ms beyond the play position, and from
// the clip's live source otherwise, switching without the caller noticing.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

inline constexpr int64_t kCacheAheadMs = 2000;
inline constexpr uint32_t kCacheRetryMs = 500;

class LCachedFrameSource : public LFrameSource {
 public:
  LCachedFrameSource(uint16_t cacheId, const LFrameSourcePtr& live);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // Always true; the live source is sought lazily, at its next read.
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override;
  // The reader's answer while the last frames came from the cache, else the
  // live source's.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  LFrameSourcePtr live;
  LFrameSourcePtr reader;
  uint16_t cacheId;
  bool readerOpen = false;
  bool useCache = false;
  bool liveNeedsSeek = false;
  bool retryPending = false;
  uint32_t lastAttempt = 0;
  int64_t position = 0;
  int64_t marginBefore = 0;
  int64_t marginAfter = 0;

 private:
  bool TryOpenCache(int64_t timeMs);
  bool IsCacheAhead(int64_t timeMs);
};

// What a player plays for a clip's cache id: id 0 the live source, a
// complete id a cache reader alone, any other id a cached source over the
// live one.
LFrameSourcePtr WrapWithVideoCache(uint16_t cacheId, const LFrameSourcePtr& live);
