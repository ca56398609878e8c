// The next piece the video cache renders ahead of playback: a sequence's,
// else the first media clip whose frames are missing.
#include "project/PreviewBox.h"
#include "project/Project.h"
#include "project/RenderNodes.h"
#include "project/VideoCache.h"

namespace {

// Neither rendered nor waiting in the cache's queue.
bool Missing(uint16_t id) { return id != 0 && (GetVideoCacheFlags(id) & (kVideoCacheRendered | kVideoCacheQueued)) == 0; }

}  // namespace

// Submits at most one render per call and returns at once, so the caller repeats the call until it
// answers false. The current sequence is asked before the others, which follow in clip list order,
// and media clips get a turn only when no sequence took a job.
bool LProject::QueueNextCacheJob(const LCacheJobOptions& options, bool fullSize, uint16_t id) {
  LSequence* current = GetCurrentSequence();
  if (current->PickNextCacheJob(this, options, fullSize, id, nullptr)) return true;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (c->GetType() == kClipSequence && c != current &&
        static_cast<LSequence*>(c)->PickNextCacheJob(this, options, fullSize, id, nullptr))
      return true;

  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    // Sequences had their turn above.
    if (c->GetType() == kClipSequence) continue;
    if (id != 0 && c->cacheIdNoEffects != id && c->cacheIdWithEffects != id) continue;
    // Pictures without effects go first. The id with effects is tried only when the other one is
    // 0, rendered or already queued, so a clip lacking both needs two calls.
    const bool withEffects = !Missing(c->cacheIdNoEffects);
    const uint16_t chosen = withEffects ? c->cacheIdWithEffects : c->cacheIdNoEffects;
    if (!Missing(chosen)) continue;

    LRenderOutput output;
    output.frameRate = 30.0;
    int32_t w = 0, h = 0;
    c->GetPlayedDimensions(&w, &h);
    if (options.useTargetSize) {
      w = options.width;
      h = options.height;
    }
    // Without a usable size only the shape matters: the options' width and height serve as the
    // aspect when both are positive, otherwise the current sequence's predominant aspect does.
    if (w <= 0 || h <= 0) {
      int32_t x = options.width, y = options.height;
      if (x <= 0 || y <= 0) current->GetPredominantAspectRatio(&x, &y, 768, 432);
      FitAspectToPreviewBox(x, y, &output.width, &output.height);
    } else if (options.useTargetSize) {
      output.width = w;
      output.height = h;
    } else {
      output.width = w;
      output.height = h;
      FitSizeToPreviewBox(w, h, &output.width, &output.height);
    }
    LRenderSettings settings;
    settings.qualityValue = 5.0;
    if (withEffects) {
      SubmitVideoCacheRender(chosen, c->CreateFrameNode(this, output, settings), true);
      // Set together with the submission, so that the flag describes the size of the pictures now
      // queued under this id.
      c->cacheWithEffectsFullSize = fullSize;
    } else {
      SubmitVideoCacheRender(chosen, c->CreateSourceNode(this, output, settings), c->GetType() == kClipVideo);
      c->cacheNoEffectsFullSize = fullSize;
    }
    return true;
  }
  return false;
}
