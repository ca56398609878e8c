/*
 * Binds the process-wide table of decoder, reader and buffer factories and hands it out. GetMfApi
 * prefers a test table; otherwise the first call loads the real one under a lock and publishes it
 * through an atomic pointer, so later calls take no lock.
 */
#include "media/mediafoundation/MfApi.h"

#include <atomic>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "base/containers/CheckedAlloc.h"
#include "media/mediafoundation/LavcAudioTransform.h"
#include "media/mediafoundation/LavfSourceReader.h"
#include "media/mediafoundation/LavcVideoTransform.h"
#include "media/mediafoundation/MfRole.h"

namespace {
std::mutex g_bindLock;
std::atomic<LMfApi*> g_api{nullptr};  // set once, loaded or not
std::atomic<int32_t> g_threads{0};
std::atomic<const LMfApi*> g_testApi{nullptr};
}  // namespace

bool LMfApi::Load() {
  // The module works with the library generations its headers declare.
  if (LIBAVCODEC_VERSION_MAJOR != AV_VERSION_MAJOR(avcodec_version()) ||
      LIBAVFORMAT_VERSION_MAJOR != AV_VERSION_MAJOR(avformat_version()))
    return false;
  createVideoDecoder = CreateLavcVideoTransform;
  createAudioDecoder = CreateLavcAudioTransform;
  createSourceReader = CreateLavfSourceReader;
  createMemoryBuffer = MfCreateMemoryBuffer;
  loaded = true;
  return true;
}

// Only the pointer is stored, so the table must outlive its use.
void SetMfApiForTesting(const LMfApi* api) { g_testApi.store(api); }

const LMfApi* GetMfApi() {
  if (const LMfApi* test = g_testApi.load()) return test;
  LMfApi* api = g_api.load(std::memory_order_acquire);
  if (!api) {
    std::lock_guard<std::mutex> hold(g_bindLock);
    api = g_api.load();
    // Another thread may have bound the table while this one waited for the lock.
    if (!api) {
      api = CheckedNew<LMfApi>();  // tried again on the next call when memory is short
      // A table that fails to load is still stored, with loaded false, so later calls return null
      // without binding again.
      if (api && !api->Load()) *api = LMfApi();
      g_api.store(api, std::memory_order_release);
    }
  }
  return api && api->loaded ? api : nullptr;
}

void SetMfDecoderThreadCount(int32_t threads) { g_threads.store(threads < 0 ? 0 : threads); }
int32_t GetMfDecoderThreadCount() { return g_threads.load(); }
