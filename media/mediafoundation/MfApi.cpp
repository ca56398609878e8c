#include "media/mediafoundation/MfApi.h"

#include <atomic>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "base/CheckedAlloc.h"
#include "media/mediafoundation/LavcAudioTransform.h"
#include "media/mediafoundation/LavfSourceReader.h"
#include "media/mediafoundation/LavcVideoTransform.h"
#include "media/mediafoundation/MfRole.h"

namespace {
std::mutex g_bindLock;
LMfApi* g_api = nullptr;
std::atomic<int32_t> g_threads{0};
std::atomic<const LMfApi*> g_testApi{nullptr};
}  // namespace

bool LMfApi::Load() {
  // The module works with the libavcodec generation its headers declare.
  if (LIBAVCODEC_VERSION_MAJOR != AV_VERSION_MAJOR(avcodec_version())) return false;
  createVideoDecoder = CreateLavcVideoTransform;
  createAudioDecoder = CreateLavcAudioTransform;
  createSourceReader = CreateLavfSourceReader;
  createMemoryBuffer = MfCreateMemoryBuffer;
  loaded = true;
  return true;
}

void SetMfApiForTesting(const LMfApi* api) { g_testApi.store(api); }

const LMfApi* GetMfApi() {
  if (const LMfApi* test = g_testApi.load()) return test;
  std::lock_guard<std::mutex> hold(g_bindLock);
  if (!g_api) {
    g_api = CheckedNew<LMfApi>();  // tried again on the next call when memory is short
    if (g_api && !g_api->Load()) *g_api = LMfApi();
  }
  return g_api && g_api->loaded ? g_api : nullptr;
}

void SetMfDecoderThreadCount(int32_t threads) { g_threads.store(threads < 0 ? 0 : threads); }
int32_t GetMfDecoderThreadCount() { return g_threads.load(); }
