/*
 * Keeps one process-wide converter provider in an atomic pointer; a lookup before any is
 * registered gives null.
 */
#include "media/decoders/PcmSampleConverters.h"

#include <atomic>

namespace {
std::atomic<LPcmConverterProvider> g_provider{nullptr};
}  // namespace

void SetPcmConverterProvider(LPcmConverterProvider provider) { g_provider.store(provider); }

LPcmSampleConverter GetPcmSampleConverter(LPcmSampleKind kind) {
  LPcmConverterProvider provider = g_provider.load();
  return provider ? provider(kind) : nullptr;
}
