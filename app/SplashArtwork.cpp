/*
 * Keeps one process-wide loader pointer, held atomically; loading passes the resource number to
 * it, or gives null without one.
 */
#include "app/SplashArtwork.h"

#include <atomic>

namespace {

std::atomic<LSplashArtworkLoader> g_loader{nullptr};

}  // namespace

void SetSplashArtworkLoader(LSplashArtworkLoader loader) { g_loader.store(loader); }

LSplashArtwork* LoadSplashArtwork(int32_t resource) {
  LSplashArtworkLoader loader = g_loader.load();
  return loader ? loader(resource) : nullptr;
}
