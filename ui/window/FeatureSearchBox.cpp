/*
 * Keeps the factory in an atomic; creation loads it once, so the pointer tested is the pointer
 * called.
 */
#include "ui/window/FeatureSearchBox.h"

#include <atomic>

namespace {

std::atomic<LFeatureSearchBoxFactory> g_factory{nullptr};

}  // namespace

void SetFeatureSearchBoxFactory(LFeatureSearchBoxFactory factory) { g_factory.store(factory); }

LFeatureSearchBox* CreateFeatureSearchBox() {
  LFeatureSearchBoxFactory factory = g_factory.load();
  return factory ? factory() : nullptr;
}
