/*
 * Serves frames from a video cache when it reaches far enough ahead, and from the live source
 * otherwise. Seek records the position and tries the cache; the live source is moved only in
 * ReadFrame. position follows the frames delivered by either side, so a later switch starts from
 * the last frame's time. While retryPending is set, ReadFrame spaces its cache attempts by
 * kCacheRetryMs.
 */
#include "render/CachedFrameSource.h"

#include "base/containers/CheckedAlloc.h"
#include "platform/Clock.h"
#include "render/VideoCache.h"
#include "render/VideoCacheFiles.h"
#include "render/VideoCacheReader.h"

namespace {

uint8_t CacheState(uint16_t id) {
  LVideoCache* cache = LVideoCache::Get();
  return cache ? cache->State(id) : 0;
}

}  // namespace

LCachedFrameSource::LCachedFrameSource(uint16_t id, const LFrameSourcePtr& liveSource)
    : live(liveSource), cacheId(id) {
  format = live->format;
  length = live->length;
}

bool LCachedFrameSource::IsCacheAhead(int64_t timeMs) {
  if (CacheState(cacheId) & kCacheIdComplete) return true;
  char16_t indexPath[kMaxPath], cachePath[kMaxPath];
  if (!GetVideoCacheFileNames(cacheId, indexPath, cachePath)) return false;
  LFileHandle index = OpenVideoCacheFileForRead(indexPath);
  if (index == kInvalidFileHandle) return false;
  uint64_t size = 0;
  uint8_t bytes[kCacheIndexEntrySize];
  LVideoCacheIndexEntry last;
  // Judges an unfinished cache by its last whole index entry: a size of 40 rounds down to 32 and
  // the read starts one entry size before that, so a partial tail is ignored. The entry must lie
  // at least kCacheAheadMs past the wanted time.
  bool ahead = PlatformGetFileSizeOf(index, &size) && size >= kCacheIndexEntrySize &&
               ReadVideoCacheBytes(index, bytes, kCacheIndexEntrySize, size / 16 * 16 - kCacheIndexEntrySize) &&
               DecodeVideoCacheIndexEntry(bytes, &last) && last.time >= timeMs + kCacheAheadMs;
  PlatformCloseFile(index);
  return ahead;
}

bool LCachedFrameSource::TryOpenCache(int64_t timeMs) {
  if (!(CacheState(cacheId) & kCacheIdRequested)) return false;
  if (!readerOpen) {
    reader = LFrameSourcePtr(CheckedNew<LVideoCacheReader>(cacheId));
    readerOpen = !reader->IsNull();
    if (!readerOpen) return false;
  }
  return IsCacheAhead(timeMs) && reader->Seek(timeMs);
}

bool LCachedFrameSource::Seek(int64_t timeMs) {
  position = timeMs;
  marginBefore = marginAfter = 0;
  useCache = TryOpenCache(timeMs);
  liveNeedsSeek = retryPending = !useCache;
  lastAttempt = PlatformTickCount();
  return true;
}

bool LCachedFrameSource::SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  // Seek has to come first because it zeroes both margins.
  Seek(timeMs);
  marginBefore = beforeMs;
  marginAfter = afterMs;
  return true;
}

bool LCachedFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  int64_t before = marginBefore, after = marginAfter;
  marginBefore = marginAfter = 0;
  if (!useCache) {
    uint32_t now = PlatformTickCount();
    if (!retryPending || now - lastAttempt >= kCacheRetryMs) {
      lastAttempt = now;
      useCache = TryOpenCache(position);
      retryPending = !useCache;
    }
  }
  if (useCache) {
    bool got = reader->ReadFrame(sink, frame, waitMs);
    // The cache may have been completed since the first read, so one more try is made before the
    // failure counts.
    if (!got && reader->length == kFrameLengthUnknown && (CacheState(cacheId) & kCacheIdComplete))
      got = reader->ReadFrame(sink, frame, waitMs);
    if (got) {
      // The live source has not moved along with the cache, so it needs a seek before its next
      // read.
      liveNeedsSeek = true;
      position = frame.time;
      return true;
    }
    // With a known length or a complete cache the failure stands; otherwise the live source takes
    // over in this same call.
    if (reader->length != kFrameLengthUnknown || (CacheState(cacheId) & kCacheIdComplete)) return false;
    useCache = false;
    retryPending = true;
    lastAttempt = PlatformTickCount();
  }
  if (liveNeedsSeek) {
    live->SeekWithMargin(position, before, after);
    liveNeedsSeek = false;
  }
  if (!live->ReadFrame(sink, frame, waitMs)) return false;
  position = frame.time;
  return true;
}

bool LCachedFrameSource::Query(uint32_t code, void* data, uint64_t extra) {
  // Both flags are set once the cache has delivered a frame, and the reader then answers. Seek
  // never leaves both set, so right after it the live source answers.
  return liveNeedsSeek && useCache ? reader->Query(code, data, extra) : live->Query(code, data, extra);
}

LFrameSourcePtr WrapWithVideoCache(uint16_t cacheId, const LFrameSourcePtr& live) {
  if (cacheId == 0) return live;
  // A complete cache needs no fallback, so the live source is not wrapped.
  if (CacheState(cacheId) & kCacheIdComplete) return LFrameSourcePtr(CheckedNew<LVideoCacheReader>(cacheId));
  return LFrameSourcePtr(CheckedNew<LCachedFrameSource>(cacheId, live));
}
