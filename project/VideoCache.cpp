// The registered video cache and its forwarders.
#include "project/VideoCache.h"

#include <atomic>

namespace {
// Each forwarder loads this pointer once and then tests and calls its local copy, so a removal on
// another thread cannot turn it null in between. The cache object must still outlive calls already
// under way.
std::atomic<LVideoCacheAccess*> gCache{nullptr};
}  // namespace

void SetVideoCacheAccess(LVideoCacheAccess* cache) { gCache.store(cache); }

uint8_t GetVideoCacheFlags(uint16_t id) {
  LVideoCacheAccess* c = gCache.load();
  // Id 0 gets no flags without the cache being asked, so it reads as neither queued nor rendered.
  return c && id != 0 ? c->GetFlags(id) : 0;
}

double GetVideoCacheRequestProgress(uint16_t id) {
  LVideoCacheAccess* c = gCache.load();
  return c ? c->GetRequestProgress(id) : 0.0;
}

void ScheduleVideoCacheRequest(uint16_t id) {
  if (LVideoCacheAccess* c = gCache.load()) c->ScheduleRequest(id);
}

void WakeVideoCache() {
  if (LVideoCacheAccess* c = gCache.load()) c->Wake();
}

void SubmitVideoCacheRender(uint16_t id, const LFrameSourcePtr& source, bool isVideo) {
  if (LVideoCacheAccess* c = gCache.load()) c->SubmitRender(id, source, isVideo);
}
