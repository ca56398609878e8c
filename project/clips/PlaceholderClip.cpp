// Placeholder clips.
#include "project/clips/PlaceholderClip.h"

#include "base/containers/CheckedAlloc.h"
#include "project/RenderNodes.h"
#include "project/clips/SilenceSource.h"

LClip* LPlaceholderClip::Clone() const { return CheckedNew<LPlaceholderClip>(*this); }

LFrameSourcePtr LPlaceholderClip::CreateSourceNode(LProject*, const LRenderOutput& output, const LRenderSettings&) {
  static constexpr char16_t kCaption[] = u"Placeholder Clip\nDrag and drop your clip here to replace.";
  // The caption lasts for the played time between the in and out points, whereas the silence below
  // covers the full length.
  return GetRenderNodeFactory()->CreateCaptionFrameSource(output, 14451018, kCaption, 16, 20, 8, GetPlayedDuration());
}

LAudioSourceRef LPlaceholderClip::CreateAudioSource(LProject*) {
  // The length is in milliseconds and the source counts frames: 2000 ms at 44100 Hz is 88200.
  auto* silence = CheckedNew<LTimedSilenceSource>(44100, 2, MillisecondsToFrames(length, 44100));
  // If the allocation fails, the general silent source takes its place, so the caller does not get
  // a null one.
  return LAudioSourceRef(silence ? static_cast<LAudioSource*>(silence) : GetSilentAudioSource());
}

void LPlaceholderClip::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                                   const LClip* otherClip) const {
  WriteBaseParams(text, full, rawTimes, project, otherClip);
}

void LPlaceholderClip::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  // Marks the clip only when the out point really changes, so reading a record that already agrees
  // does not count as an edit.
  if (out != length) {
    out = length;
    MarkModified();
  }
}
