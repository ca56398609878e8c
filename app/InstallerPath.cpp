/*
 * Looks the folder up in the registry once, under a lock, and answers later calls from the cached
 * copy, a failed lookup included, until the reset clears the flag.
 */
#include "app/InstallerPath.h"

#include <cstring>
#include <mutex>

#include "app/RegistryAccess.h"
#include "app/Settings.h"

namespace {

struct LInstallerPathCache {
  std::mutex mutex;
  bool read = false;
  bool found = false;
  char16_t path[260] = {};
};

LInstallerPathCache& Cache() {
  static LInstallerPathCache cache;
  return cache;
}

}  // namespace

bool GetInstallerPath(char16_t* out) {
  LInstallerPathCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.read) {
    char16_t key[260];
    GetSettingsKeyPath(u"Settings", key);
    // An empty value counts as missing, so the machine's key is tried next.
    cache.found = ReadRegistryString(kKeyRootCurrentUser, key, u"InstallerPath", u"", cache.path) && cache.path[0];
    if (!cache.found)
      cache.found = ReadRegistryString(kKeyRootLocalMachine, key, u"InstallerPath", u"", cache.path) && cache.path[0];
    if (!cache.found) cache.path[0] = 0;
    cache.read = true;
  }
  // The whole array is copied, 520 bytes, even when nothing was found.
  memcpy(out, cache.path, sizeof(cache.path));
  return cache.found;
}

void ResetInstallerPathForTesting() {
  LInstallerPathCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.read = false;
}
