// A track clip's frame node: the placed clip's content and the fade-in.
#include "base/containers/CheckedAlloc.h"
#include "frame/PixelFormat.h"
#include "project/ProjectLookups.h"
#include "project/RenderNodes.h"
#include "project/sequence/TrackClip.h"

namespace {

// Kinds whose content is made for a length: a clone of the original cut to
// the played out point draws only what plays.
bool IsMadeForLength(int32_t type) {
  return type == kClipBlank || type == kClipImage || type == kClipText || type == kClipTitle ||
         type == kClipPlaceholderVideo;
}

}  // namespace

LFrameSourcePtr LTrackClip::CreateSourceNode(LProject* project, const LRenderOutput& output,
                                             const LRenderSettings& settings) {
  LClip* original = FindProjectMediaClip(project, GetOriginalClipHandle());
  if (!original) return LFrameSourcePtr();
  if (!IsMadeForLength(original->GetType())) return original->CreateSourceNode(project, output, settings);
  LClip* cut = original->Clone();
  if (!cut) return LFrameSourcePtr();
  cut->next = nullptr;
  cut->out = GetPlayedOut();
  LFrameSourcePtr source = cut->CreateSourceNode(project, output, settings);
  delete cut;
  return source;
}

LFrameSourcePtr LTrackClip::RenderFrame(LProject* project, const LRenderOutput& output,
                                        const LFrameSourcePtr& upstream, int64_t time,
                                        const LRenderSettings& settings) {
  LFrameSourcePtr source = LClip::RenderFrame(project, output, upstream, time, settings);
  if (fadeInDuration <= 0) return source;
  LRenderNodeFactory* nodes = GetRenderNodeFactory();
  if (output.keyRange)
    source = nodes->AdaptFrameRate(source, output.keyRate == 0.0 ? 30.0 : output.keyRate * 0.5, 0, source->length);
  else
    source = nodes->CreateFixedRateFrameSource(source, output.frameRate, time);
  source = nodes->ConvertPixelFormat(source, kPixelBgra32);
  return nodes->CreateFadeInFilter(source, fadeInDuration);
}
