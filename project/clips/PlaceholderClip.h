// LPlaceholderClip: an empty slot of a chosen length a template leaves for
// the user's own clip (types 10 video, 11 audio): a caption and silence.
#pragma once

#include "project/clips/Clip.h"

class LPlaceholderClip : public LClip {
 public:
  explicit LPlaceholderClip(int32_t type) : LClip(type) {}
  LPlaceholderClip(const LPlaceholderClip& other) = default;

  LClip* Clone() const override;
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  // Silence of the clip's length, 44100 Hz stereo.
  LAudioSourceRef CreateAudioSource(LProject* project) override;
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  // The base keys; the out point becomes the length.
  void ReadParams(const LParamMap& map) override;
};
