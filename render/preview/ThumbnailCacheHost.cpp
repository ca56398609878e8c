/*
 * Passes finished thumbnails from worker threads to the picture caches: results wait in a locked
 * list until one collection takes them all.
 */
#include "render/preview/ThumbnailCacheHost.h"

void LThumbnailCacheHost::CopyCurrentProject(LProject& into) {
  if (copier_) copier_(into, context_);
}

void LThumbnailCacheHost::AddResult(LThumbnailResult* result) {
  if (!result) return;
  std::lock_guard<std::mutex> guard(lock_);
  waiting_.emplace_back(result);
}

uint64_t LThumbnailCacheHost::Collect(uint32_t now, std::vector<std::unique_ptr<LThumbnailResult>>* done) {
  std::vector<std::unique_ptr<LThumbnailResult>> taken;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapping keeps the lock short, so workers are not held up while the caches are filled below.
    taken.swap(waiting_);
  }
  for (std::unique_ptr<LThumbnailResult>& r : taken) {
    if (r->picture.IsValid()) caches_.AddFrameThumbnail(r->paramText.c_str(), r->requestedTime, r->picture, now);
    if (done) done->push_back(std::move(r));
  }
  return taken.size();
}
