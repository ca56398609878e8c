/*
 * Builds the folder paths level by level in the caller's array, each getter extending the result
 * of the one before it, so asking for the deepest folder creates the whole chain. After a false
 * the array may hold a partial path.
 */
#include "base/files/DataFolders.h"

#include "base/files/DirectoryTree.h"
#include "base/files/Paths.h"
#include "platform/FileSystem.h"
#include "platform/KnownFolders.h"

namespace {

constexpr uint32_t kRemoveSharedTimeoutMs = 3000;

// Joins a level to the folder and creates it when missing.
bool AddLevel(char16_t* folder, const char16_t* level) {
  if (!CombinePath(folder, folder, level)) return false;
  if (PlatformCreateFolder(folder, true)) return true;
  return GetLastFileError() == kFileErrorAlreadyExists;
}

}  // namespace

bool GetUserDataFolder(char16_t* out) {
  if (!PlatformGetUserDataHome(out, kMaxPath)) return false;
  CreateDirectoryTree(out);  // a fresh account may lack ~/.local/share
  return AddLevel(out, u"QVX Software") && AddLevel(out, u"Roduvido");
}

bool GetSharedDataFolder(char16_t* out) { return GetUserDataFolder(out) && AddLevel(out, u"Shared"); }

bool GetSharedDataSubfolder(const char16_t* name, char16_t* out) {
  return GetSharedDataFolder(out) && AddLevel(out, name);
}

void RemoveSharedDataFolder() {
  char16_t folder[kMaxPath];
  // This getter creates the folder when it is missing, so there is something to delete below.
  if (!GetSharedDataFolder(folder)) return;
  DeleteDirectoryTreeRetrying(folder, kRemoveSharedTimeoutMs);
  // Goes up through the two levels that GetUserDataFolder added and stops at the first that cannot
  // be removed.
  for (int level = 0; level < 2; ++level) {
    if (!GetFolderOfPath(folder, folder) || !PlatformRemoveFolder(folder)) return;
  }
}
