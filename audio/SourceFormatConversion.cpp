/*
 * Converts channels before or after resampling, whichever gives the resampler fewer channels, each
 * stage wrapping the stream left by the one before.
 */
#include "audio/SourceFormatConversion.h"

#include "audio/ChannelConvertSource.h"
#include "audio/ResampleSource.h"

namespace {

void ConvertChannels(uint8_t channels, LAudioSourceRef* source) {
  LChannelConvertEffect effect;
  effect.targetChannels = channels;
  LAudioSourceRef converted;
  effect.CreateProcessor(&converted, *source);
  *source = converted;
}

}  // namespace

void ConvertAudioSourceFormat(int32_t rate, uint8_t channels, LAudioSourceRef* source) {
  if (!*source) return;
  if ((*source)->channels > channels) ConvertChannels(channels, source);
  if ((*source)->sampleRate != rate) {
    LResampleEffect effect;
    effect.targetRate = rate < 1 ? 44100 : rate;
    effect.approximateRatio = 0;
    LAudioSourceRef resampled;
    effect.CreateProcessor(&resampled, *source);
    *source = resampled;
  }
  // Channels are added last: mono at 48000 wanted as stereo at 44100 is resampled as one channel,
  // then widened.
  if ((*source)->channels != channels) ConvertChannels(channels, source);
}
