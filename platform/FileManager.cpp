/*
 * Reduces a path to the folder to show and hands that to PlatformOpenWithDesktop.
 */
#include "platform/FileManager.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/DesktopOpen.h"
#include "platform/NativePath.h"

bool PlatformShowInFileManager(const char16_t* path) {
  LNativePath native(path);
  if (!native.ok()) return false;
  char folder[kNativePathMax];
  std::strcpy(folder, native.c_str());
  struct stat st;
  // A path that stat cannot reach is cut to its parent too: /a/b.txt gives /a, /b.txt gives /.
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
    char* slash = std::strrchr(folder, '/');
    if (!slash) std::strcpy(folder, ".");
    else if (slash == folder) folder[1] = 0;
    else *slash = 0;
  }
  char16_t wide[kNativePathMax];
  return NativeToWide(folder, wide, kNativePathMax) && PlatformOpenWithDesktop(wide);
}
