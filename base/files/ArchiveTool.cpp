/*
 * Turns a list of arguments into a run of the archive program and its outcome into 0, 1 or 2.
 * RunSevenZip looks up the installed program, has BuildSevenZipCommand put the fixed switches
 * before the caller's arguments, and waits through the sink. It installs nothing, so
 * EnsureSevenZipInstalled has to come first where the component may be absent.
 */
#include "base/files/ArchiveTool.h"

#include "base/system/Components.h"
#include "base/system/Processes.h"
#include "base/threads/ProgressSink.h"

namespace {

constexpr uint32_t kSevenZipTimeoutMs = 3600000;

bool IsCommand(const char16_t* argument, const char16_t* command) { return StrCompareW(argument, command) == 0; }

}  // namespace

// Leaves *list null, so a freed list can be filled or freed again.
void FreeArchiveList(LArchiveEntry** list) {
  while (LArchiveEntry* entry = *list) {
    *list = entry->next;
    delete entry;
  }
}

void EnsureSevenZipInstalled(int32_t* result, LProgressSink* sink) {
  char16_t path[kMaxPath];
  if (EnsureComponentInstalled(sink, u"7zip", nullptr, path)) {
    *result = 0;
    return;
  }
  *result = sink->IsCancelled() ? 1 : 2;
}

bool BuildSevenZipCommand(const char16_t* tool, const LStrList& arguments, LStrList* command) {
  command->Clear();
  if (!command->Add(tool) || !command->Add(u"-sccUTF-8")) return false;
  const char16_t* first = arguments.count ? arguments.items[0] : u"";
  bool changesArchive = IsCommand(first, u"a") || IsCommand(first, u"d") || IsCommand(first, u"rn") ||
                        IsCommand(first, u"/rn");
  if (!changesArchive && !command->Add(u"-p")) return false;
  for (uint64_t i = 0; i < arguments.count; ++i) {
    if (!command->Add(arguments.items[i])) return false;
  }
  return true;
}

void RunSevenZip(int32_t* result, LProgressSink* sink, const LStrList& arguments, const char16_t* captureFile) {
  char16_t tool[kMaxPath];
  if (!FindInstalledComponent(u"7zip", tool)) {
    *result = sink->IsCancelled() ? 1 : 2;
    return;
  }
  LStrList command;
  if (!BuildSevenZipCommand(tool, arguments, &command)) {
    *result = 2;
    return;
  }
  uint32_t exitCode = 0;
  // The exit status counts only when the wait itself gave 0. A program that ends with status 1
  // therefore gives 2 and is not mistaken for a cancel.
  int32_t waited = RunCommand(sink, command, kSevenZipTimeoutMs, captureFile, &exitCode);
  *result = waited != 0 ? waited : exitCode == 0 ? 0 : 2;
}
