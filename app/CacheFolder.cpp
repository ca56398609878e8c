#include "app/CacheFolder.h"

#include "app/Settings.h"
#include "app/TextCompare.h"
#include "base/system/CommandLineArgs.h"
#include "base/files/DirectoryTree.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"

bool GetCacheFolder(char16_t* out) {
  char16_t base[260];
  ReadSettingString(u"Settings", u"DefaultCacheFolder", u"", base);
  if (!base[0] && !GetTempFolder(base)) return false;
  if (!CombinePath(out, base, u"RoduvidoCache")) return false;
  CreateDirectoryTree(out);
  return true;
}

void RunBackgroundTask() {
  const char16_t* what = GetArgument(2);
  if (!what || !EqualsNoCaseW(what, u"delcache")) return;
  char16_t folder[260];
  // The tree delete does not follow symbolic links, so only the cache's own
  // files go even when the folder holds links to elsewhere.
  if (GetCacheFolder(folder)) DeleteDirectoryTree(folder);
}
