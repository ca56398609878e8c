#include "main/VdFilterServices.h"

#include <string>

#include "base/files/DataFolders.h"
#include "base/files/FileFacts.h"
#include "base/files/Paths.h"
#include "base/files/TextFile.h"
#include "base/text/Strings.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/PluginLibrary.h"

namespace {

bool ListPath(char16_t* out) {
  char16_t folder[kMaxPath];
  return GetUserDataFolder(folder) && CombinePath(out, folder, u"filters64.dat");
}

}  // namespace

void RegisterVdFilterServices() {
  // Modules carrying their own OpenMP run time load once per node; set
  // here, once, before any thread could read the environment.
  PlatformSetEnvironmentVariable("KMP_DUPLICATE_LIB_OK", "TRUE");
  LoadVdFilterModuleList();
}

bool LoadVdFilterModuleList() {
  char16_t path[kMaxPath];
  LStringA text;
  if (!ListPath(path) || !ReadFileToStringA(path, &text) || !text.data) return false;
  LVdFilterHost::Instance().ReadModuleList(text.data);
  return true;
}

bool SaveVdFilterModuleList() {
  LVdFilterHost& host = LVdFilterHost::Instance();
  bool any = false;
  for (const auto& m : host.Modules()) any = any || !m->temporary;
  char16_t path[kMaxPath];
  // With no module left the list is still written when one exists, so that
  // unloading the last module is not undone at the next start.
  if (!ListPath(path) || (!any && !FileExists(path))) return false;
  std::string text;
  host.WriteModuleList(&text);
  text += "\r\n";
  LPlatformAtomicFile file;
  if (!file.Begin(path, true)) return false;
  uint64_t written = 0;
  if (!PlatformWriteFile(file.handle(), text.data(), text.size(), &written) ||
      written != text.size())
    return false;
  return file.Commit();
}
