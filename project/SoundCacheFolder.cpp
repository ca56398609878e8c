// Placing the sound analysis cache in the program's cache folder.
#include "project/SoundCacheFolder.h"

#include <atomic>

#include "app/CacheFolder.h"
#include "base/files/DirectoryTree.h"
#include "base/files/FileFacts.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"

namespace {
std::atomic<LSoundAnalysisCache*> gCache{nullptr};
constexpr const char16_t* kFolderName = u"RoduvidoSoundCache";
}  // namespace

void SetSoundAnalysisCache(LSoundAnalysisCache* cache) { gCache.store(cache); }

bool SetUpSoundCacheFolder(char16_t* out) {
  char16_t cache[kMaxPath];
  if (!GetCacheFolder(cache) || !CombinePath(out, cache, kFolderName)) return false;
  // Linux keeps no hidden attribute; the folder sits inside the cache
  // folder, out of the user's way.
  if (!FileExists(out)) CreateDirectoryTree(out);
  char16_t temp[kMaxPath], older[kMaxPath];
  const bool olderExists = GetTempFolder(temp) && CombinePath(older, temp, kFolderName) && FileExists(older);
  if (LSoundAnalysisCache* c = gCache.load()) {
    if (olderExists)
      c->MoveToFolder(out);
    else
      c->SetFolder(out);
  }
  return true;
}
