#include "render/RegisterRenderHooks.h"

#include "project/VideoCache.h"
#include "render/RenderNodeFactory.h"
#include "render/VideoCache.h"

namespace {

// The project model's view of the one cache manager, made on first use.
class LVideoCacheState : public LVideoCacheAccess {
 public:
  uint8_t GetFlags(uint16_t id) override {
    LVideoCache* cache = LVideoCache::Get();
    return cache ? cache->State(id) : 0;
  }
  double GetRequestProgress(uint16_t id) override {
    LVideoCache* cache = LVideoCache::Get();
    return cache ? cache->GetProgress(id) : 0.0;
  }
  void ScheduleRequest(uint16_t id) override {
    if (LVideoCache* cache = LVideoCache::Get()) cache->ScheduleRequest(id);
  }
  void Wake() override {
    if (LVideoCache* cache = LVideoCache::Get()) cache->PostStateChanged();
  }
  // Video clips' frames are shown to the observers (thumbnails) as they
  // are cached.
  void SubmitRender(uint16_t id, const LFrameSourcePtr& source, bool isVideo) override {
    if (LVideoCache* cache = LVideoCache::Get()) cache->SubmitRequest(id, source, isVideo);
  }
};

static_assert(kVideoCacheInUse == kCacheIdInUse && kVideoCacheQueued == kCacheIdRequested &&
                  kVideoCacheRendered == kCacheIdComplete,
              "the model reads the cache's state bits as they are");

LRenderNodes gNodes;
LVideoCacheState gCacheState;

}  // namespace

void RegisterRenderHooks() {
  SetRenderNodeFactory(&gNodes);
  SetVideoCacheAccess(&gCacheState);
}
