// LFfmpegChannelLayoutEffect: the internal effect the export puts in front
// of a writer whose channel count differs from the sound's: it remixes from
// one speaker layout to another through libswresample (LChannelLayoutSource).
// DefaultChannelLayout names the layout FFmpeg takes for a channel count.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"

// The layout index (see GetChannelLayoutMask) FFmpeg gives a channel count
// by default, or -1.
int32_t DefaultChannelLayout(int32_t channels);

class LFfmpegChannelLayoutEffect : public LAudioEffect {
 public:
  // The shared silent source without a source or when the converter cannot
  // be allocated; the source itself when it is unusable.
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;

  int32_t fromLayout = 1;
  int32_t toLayout = 1;
};
