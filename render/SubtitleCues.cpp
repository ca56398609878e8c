/*
 * Turns the clips of the main subtitle track into overlay cues with a time span and a render
 * function. The hook object forwards to the same collector once it is registered.
 */
#include "render/SubtitleCues.h"

#include <memory>

#include "project/RenderNodes.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "render/RenderHooks.h"

namespace {

class LMainTrackCues : public LSubtitleCueHook {
 public:
  std::vector<LOverlayCue> CurrentCues(const LSequence& sequence, LProject* project) override {
    return CollectSubtitleCues(sequence, project);
  }
};

// Registration passes on this object's address, so it has static lifetime.
LMainTrackCues gCues;

}  // namespace

std::vector<LOverlayCue> CollectSubtitleCues(const LSequence& sequence, LProject*) {
  std::vector<LOverlayCue> cues;
  for (const LClip* c = sequence.GetMainSubtitleTrack().clips; c; c = c->next) {
    const auto& cue = *static_cast<const LSubtitleClip*>(c);
    const int64_t duration = cue.GetOut() - cue.GetIn();
    if (duration <= 0 || cue.Text().IsEmpty()) continue;
    // The render function captures this shared pointer by value, which keeps the clone alive as
    // long as the function or a copy of it exists.
    std::shared_ptr<LSubtitleClip> copy(static_cast<LSubtitleClip*>(cue.Clone()));
    if (!copy) continue;
    LOverlayCue overlay;
    overlay.start = sequence.GetSubtitleClipStart(cue);
    // A clip with in 1000 and out 4000 placed at 10000 spans 10000 to 13000.
    overlay.end = overlay.start + duration;
    overlay.render = [copy](const LVideoFormat& format) {
      LRenderOutput output;
      output.width = format.image.width;
      output.height = format.image.height;
      output.frameRate = format.frameRate;
      return copy->CreateSourceNode(nullptr, output, LRenderSettings());
    };
    cues.push_back(std::move(overlay));
  }
  return cues;
}

void RegisterSubtitleCueHook() { SetSubtitleCueHook(&gCues); }
