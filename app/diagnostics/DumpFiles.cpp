/*
 * Builds the paths of the dump files and decides whether a path handed over by another process is
 * one of them. Each call works the folder out again and makes it private before joining a name to
 * it. On failure the output is an empty string.
 */
#include "app/diagnostics/DumpFiles.h"

#include <initializer_list>

#include "base/files/DataFolders.h"
#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/PrivateFolder.h"

bool GetDumpFolder(char16_t* out) {
  char16_t data[kMaxPath];
  if (!GetUserDataFolder(data) || !CombinePath(out, data, u"Dumps")) {
    out[0] = 0;
    return false;
  }
  LNativePath native(out);
  if (!native.ok() || !MakeFolderPrivate(native.c_str())) {
    out[0] = 0;
    return false;
  }
  return true;
}

bool GetDumpFilePath(const char16_t* name, char16_t* out) {
  char16_t folder[kMaxPath];
  if (!GetDumpFolder(folder) || !CombinePath(out, folder, name)) {
    out[0] = 0;
    return false;
  }
  return true;
}

bool IsOwnDumpPath(const char16_t* path) {
  if (!path) return false;
  for (const char16_t* name : {kCrashDumpName, kInvalidParameterDumpName, kHangDumpName}) {
    char16_t own[kMaxPath];
    // A folder that cannot be computed matches nothing, so the path is then refused.
    if (!GetDumpFilePath(name, own) || StrCompareW(own, path) != 0) continue;
    // The dump replaces the name itself, never what a link there names.
    LFileInfo info;
    if (PlatformGetFileInfo(own, &info) && info.kind == kFileKindSymlink) PlatformDeleteFile(own);
    return true;
  }
  return false;
}
