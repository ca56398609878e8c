/*
 * Hands format changes to a replaceable converter held in an atomic pointer that is never null, so
 * swapping it cannot leave a concurrent call without a target.
 */
#include "audio/SourceFormatAdapter.h"

#include <atomic>

#include "audio/SourceFormatConversion.h"

namespace {

std::atomic<LSourceFormatConverter> gConverter{&ConvertAudioSourceFormat};

}  // namespace

void SetSourceFormatConverter(LSourceFormatConverter converter) {
  gConverter.store(converter ? converter : &ConvertAudioSourceFormat);
}

void AdaptSourceFormat(int32_t rate, uint8_t channels, LAudioSourceRef* source) {
  if (!*source) return;
  if ((*source)->sampleRate == rate && (*source)->channels == channels) return;
  gConverter.load()(rate, channels, source);
}
