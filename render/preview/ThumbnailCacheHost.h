// LThumbnailCacheHost: the host of timeline thumbnail jobs whose pictures
// are kept in the picture caches. Workers hand results in under a lock; the
// interface thread collects them, moving each picture into the thumbnail
// cache under the clip's parameter text and the time asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "frame/ImageCaches.h"
#include "render/preview/ThumbnailJobs.h"

class LThumbnailCacheHost final : public LThumbnailHost {
 public:
  // Copies the project being edited into the job's private copy; called on
  // the worker.
  using LProjectCopier = void (*)(LProject& into, void* context);

  LThumbnailCacheHost(LImageCacheSet& caches, LProjectCopier copier, void* context)
      : caches_(caches), copier_(copier), context_(context) {}

  void CopyCurrentProject(LProject& into) override;
  void AddResult(LThumbnailResult* result) override;

  // Interface thread: every waiting result's picture goes into the caches
  // (now is the tick count of the collection). The results, pictures moved
  // out, are appended to done when given (their clips are to be redrawn).
  // The count of results collected.
  uint64_t Collect(uint32_t now, std::vector<std::unique_ptr<LThumbnailResult>>* done = nullptr);

 private:
  LImageCacheSet& caches_;
  LProjectCopier copier_;
  void* context_;
  std::mutex lock_;
  std::vector<std::unique_ptr<LThumbnailResult>> waiting_;
};
