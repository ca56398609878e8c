// Frame sources the background cache jobs render.
#include "project/sequence/CacheRenderSources.h"

#include "project/PreviewBox.h"
#include "project/ProjectLookups.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

// Used by the clip settings and passed to the transition span, so both kinds of cache render at
// one quality.
constexpr double kCacheQuality = 5.0;

LRenderSettings CacheSettings() {
  LRenderSettings settings;
  settings.useCache = true;
  settings.qualityValue = kCacheQuality;
  return settings;
}

}  // namespace

LFrameSourcePtr CreateClipCacheSource(LProject* project, LTrackClip& clip, int32_t targetWidth, int32_t targetHeight,
                                      bool useTargetSize, bool withEffects) {
  LRenderOutput output;
  output.frameRate = 30.0;
  if (useTargetSize) {
    output.width = targetWidth;
    output.height = targetHeight;
  } else {
    int32_t w = 0, h = 0;
    // The size asked for must match what is rendered: the played size for the frame node with
    // effects, the plain size for the bare content.
    if (withEffects)
      clip.GetPlayedDimensions(&w, &h);
    else
      clip.GetDimensions(&w, &h);
    // Without a usable size of its own the clip takes the target's proportions, fitted into the
    // preview box.
    if (w < 1 || h < 1)
      FitAspectToPreviewBox(targetWidth, targetHeight, &output.width, &output.height);
    else {
      output.width = w;
      output.height = h;
      FitSizeToPreviewBox(w, h, &output.width, &output.height);
    }
  }
  const LRenderSettings settings = CacheSettings();
  if (withEffects) return clip.CreateFrameNode(project, output, settings);
  // The source node is scaled explicitly here, so the result has the output size even if the
  // content has another.
  return GetRenderNodeFactory()->CreateResizedFrameSource(clip.CreateSourceNode(project, output, settings),
                                                          output.width, output.height, settings.quality);
}

LFrameSourcePtr CreateTransitionCacheSource(LProject* project, const LTransitionCacheJob& job, int32_t width,
                                            int32_t height) {
  LRenderOutput output;
  output.frameRate = 30.0;
  output.width = width;
  output.height = height;
  // One zero is enough to discard both values; a width without a height is not completed.
  if (width == 0 || height == 0) {
    // These proportions stay in force when the project has no current sequence.
    int32_t x = 768, y = 432;
    if (auto* sequence = static_cast<const LSequence*>(GetProjectCurrentSequence(project)))
      sequence->GetPredominantAspectRatio(&x, &y, 768, 432);
    FitAspectToPreviewBox(x, y, &output.width, &output.height);
  }
  LRenderNodeFactory* nodes = GetRenderNodeFactory();
  LFrameSourcePtr source = nodes->CreateTransitionSpanSource(project, job, output, kCacheQuality);

  // The span of the transition on the timeline: from clip A's end less the
  // part before it, for its whole duration.
  const LClip* found = FindProjectClip(project, job.clipA);
  // The transition is looked up in the sequence the job names, which need not be the current one.
  // The type is checked before the cast, and a missing sequence, track or transition leaves the
  // source without a time window.
  const LClip* sequenceClip = FindProjectMediaClip(project, job.sequence);
  const LTransition* transition = nullptr;
  if (sequenceClip && sequenceClip->GetType() == kClipSequence) {
    const LTrack* track = static_cast<const LSequence*>(sequenceClip)->FindTrack(job.track);
    transition = track ? track->FindTransition(job.transition) : nullptr;
  }
  if (found && found->GetType() == kClipTrackClip && transition) {
    const auto& clipA = static_cast<const LTrackClip&>(*found);
    // With clip A ending at 10000, durationA 400 and duration 1000, the window starts at 9600 and
    // ends at 10600.
    const int64_t start = clipA.GetTimelineEnd() - transition->durationA;
    // A window from 0 over the full length would change nothing, so it is left out.
    if (start != 0 || source->length != transition->duration)
      source = nodes->CreateTimeWindow(source, start, transition->duration);
  }
  return nodes->LimitFrameRate(source, 60.0);
}
