/*
 * Looks a plain file name up in one folder first, the one set by SetEncoderProgramFolder or else
 * the executable's own, and asks FindInstalledComponent when no regular file is there. The set
 * folder is shared between threads under a mutex and copied out, so the file check runs without
 * the lock.
 */
#include "export/encoders/EncoderPrograms.h"

#include <mutex>

#include "base/Components.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "platform/FileSystem.h"
#include "platform/SelfProcess.h"

namespace {

std::mutex g_folderLock;
char16_t g_folder[kMaxPath] = {};  // empty: the executable's folder

bool ProgramFolder(char16_t* folder) {
  {
    std::lock_guard<std::mutex> hold(g_folderLock);
    if (g_folder[0]) {
      CopyMaxPathW(folder, g_folder);
      return true;
    }
  }
  if (!PlatformGetExecutablePath(folder, kMaxPath)) return false;
  // Cuts after the last slash and keeps it: /opt/app/tool becomes /opt/app/. Without a slash the
  // look-up fails.
  uint64_t cut = StrLenW(folder);
  while (cut > 0 && folder[cut - 1] != u'/') --cut;
  folder[cut] = 0;
  return cut > 0;
}

}  // namespace

void SetEncoderProgramFolder(const char16_t* folder) {
  std::lock_guard<std::mutex> hold(g_folderLock);
  g_folder[0] = 0;
  if (folder) CopyMaxPathW(g_folder, folder);
}

bool FindEncoderProgram(const char16_t* name, char16_t* path) {
  path[0] = 0;
  if (!name || !name[0] || *FindCharW(name, u'/') || *FindCharW(name, u'\\')) return false;
  char16_t folder[kMaxPath];
  if (ProgramFolder(folder)) {
    uint64_t n = StrLenW(folder);
    bool separator = n > 0 && folder[n - 1] != u'/';
    // Strictly less, to leave room for the closing zero; a path too long is skipped, not cut.
    if (n + (separator ? 1 : 0) + StrLenW(name) < static_cast<uint64_t>(kMaxPath)) {
      LFixedStringW out(path, kMaxPath);
      out.Append(folder);
      if (separator) out.AppendChar(u'/');
      out.Append(name);
      out.Terminate();
      LFileInfo info;
      if (PlatformGetFileInfoFollow(path, &info) && info.kind == kFileKindFile) return true;
    }
    path[0] = 0;
  }
  return FindInstalledComponent(name, path);
}
