/*
 * Keeps the opener's service table and its list of extension readers behind one mutex. Lookups
 * hand out copies, so the functions run after the lock is released and may themselves call back
 * into this registry.
 */
#include "audio/files/AudioOpenerServices.h"
#include "base/text/TextCompare.h"

#include <mutex>

namespace {

constexpr int kMaxReaders = 64;
constexpr int kMaxExtension = 16;

struct LReaderRow {
  char16_t extension[kMaxExtension];
  LAudioExtensionReader reader;
};

std::mutex gLock;
LAudioOpenerServices gServices;
LReaderRow gRows[kMaxReaders];
int gCount = 0;

}  // namespace

void SetAudioOpenerServices(const LAudioOpenerServices* services) {
  std::lock_guard<std::mutex> hold(gLock);
  gServices = services ? *services : LAudioOpenerServices{};
}

LAudioOpenerServices GetAudioOpenerServices() {
  std::lock_guard<std::mutex> hold(gLock);
  return gServices;
}

bool RegisterAudioExtensionReader(const char16_t* extension, LAudioExtensionReader reader) {
  int n = 0;
  while (extension[n]) ++n;
  if (n >= kMaxExtension) return false;
  std::lock_guard<std::mutex> hold(gLock);
  for (int i = 0; i < gCount; ++i) {
    if (!TextEquals(gRows[i].extension, extension)) continue;
    if (reader) {
      gRows[i].reader = reader;
    } else {
      // The last row fills the gap, so order is not kept; each extension has one row, so lookups
      // do not depend on it.
      gRows[i] = gRows[--gCount];
    }
    return true;
  }
  if (!reader) return true;
  if (gCount == kMaxReaders) return false;
  // The copy includes the terminating zero; n is at most 15 here, so it fits the row.
  for (int i = 0; i <= n; ++i) gRows[gCount].extension[i] = extension[i];
  gRows[gCount++].reader = reader;
  return true;
}

LAudioExtensionReader FindAudioExtensionReader(const char16_t* extension) {
  std::lock_guard<std::mutex> hold(gLock);
  for (int i = 0; i < gCount; ++i) {
    if (TextEquals(gRows[i].extension, extension)) return gRows[i].reader;
  }
  return nullptr;
}
