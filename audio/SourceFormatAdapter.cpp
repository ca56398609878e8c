#include "audio/SourceFormatAdapter.h"

#include <atomic>

namespace {

std::atomic<LSourceFormatConverter> gConverter{nullptr};

}  // namespace

void SetSourceFormatConverter(LSourceFormatConverter converter) { gConverter.store(converter); }

void AdaptSourceFormat(int32_t rate, uint8_t channels, LAudioSourceRef* source) {
  if (!*source) return;
  if ((*source)->sampleRate == rate && (*source)->channels == channels) return;
  if (LSourceFormatConverter converter = gConverter.load()) {
    converter(rate, channels, source);
  } else {
    *source = LAudioSourceRef::CreateSilence(kAudioStateSourceMissing);
  }
}
