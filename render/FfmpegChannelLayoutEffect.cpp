/*
 * Picks FFmpeg's default layout for a channel count and wraps a source in the converter between
 * two layout indices.
 */
#include "render/FfmpegChannelLayoutEffect.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "base/media/AudioSource.h"
#include "render/ChannelLayoutSource.h"

int32_t DefaultChannelLayout(int32_t channels) {
  if (channels <= 0 || channels > 64) return -1;
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels);
  // The mask is only meaningful in native order. Two channels give mask 3 and so index 1; a native
  // mask that the table lacks also ends as -1.
  const int32_t index = layout.order == AV_CHANNEL_ORDER_NATIVE ? GetChannelLayoutIndex(layout.u.mask) : -1;
  av_channel_layout_uninit(&layout);
  return index;
}

void LFfmpegChannelLayoutEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  if (!source.get()) {
    *out = LAudioSourceRef(GetSilentAudioSource());
    return;
  }
  *out = CreateChannelLayoutSource(source, fromLayout, toLayout);
  if (!out->get()) *out = LAudioSourceRef(GetSilentAudioSource());
}
