#include "app/CacheFolder.h"

#include "app/Settings.h"
#include "app/TextCompare.h"
#include "base/system/CommandLineArgs.h"
#include "base/files/DirectoryTree.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"

namespace {

void CopyUntilNul(char16_t* out, const char16_t* text) {
  int i = 0;
  for (; text[i] && i < 259; ++i) out[i] = text[i];
  out[i] = 0;
}

bool SameText(const char16_t* a, const char16_t* b) {
  int i = 0;
  for (; i < 260 && a[i] && a[i] == b[i]; ++i) {
  }
  return i == 260 || a[i] == b[i];
}

}  // namespace

bool GetCacheFolder(char16_t* out) {
  char16_t temp[260];
  if (!GetTempFolder(temp)) temp[0] = 0;
  char16_t base[260];
  ReadSettingString(u"Settings", u"DefaultCacheFolder", u"", base);
  if (!base[0]) CopyUntilNul(base, temp);
  if (!base[0]) return false;
  bool made = CombinePath(out, base, u"RoduvidoCache");
  if (made) CreateDirectoryTree(out);
  // A folder that cannot be written or whose name leaves too little room for
  // the cache's own names falls back to the temporary folder.
  uint64_t length = 0;
  while (base[length]) ++length;
  if ((!made || !IsFolderWritable(out) || length > 200) && !SameText(base, temp) && temp[0]) {
    if (!CombinePath(out, temp, u"RoduvidoCache")) return false;
    CreateDirectoryTree(out);
    made = true;
  }
  return made;
}

void RunBackgroundTask() {
  const char16_t* what = GetArgument(2);
  if (!what || !EqualsNoCaseW(what, u"delcache")) return;
  char16_t folder[260];
  // The tree delete does not follow symbolic links, so only the cache's own
  // files go even when the folder holds links to elsewhere.
  if (GetCacheFolder(folder)) DeleteDirectoryTree(folder);
}
