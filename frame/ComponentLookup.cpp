#include "frame/ComponentLookup.h"

#include <atomic>

namespace {

std::atomic<LComponentLookup> g_lookup{nullptr};

}  // namespace

void SetComponentLookup(LComponentLookup lookup) { g_lookup.store(lookup, std::memory_order_release); }

void LookUpInstalledComponent(const char16_t* name, char16_t path[kComponentPathCapacity]) {
  path[0] = 0;
  LComponentLookup lookup = g_lookup.load(std::memory_order_acquire);
  if (!lookup) return;
  lookup(name, path);
  path[kComponentPathCapacity - 1] = 0;  // a lookup that filled the buffer to the end
}
