/*
 * Passes targets to the desktop's opener, or starts an executable directly with an argument vector
 * built here.
 */
#include "base/system/ShellOpen.h"

#include "base/text/CharsetConversion.h"
#include "base/system/Processes.h"
#include "platform/DesktopOpen.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

bool ShellOpen(const char16_t* target) { return PlatformOpenWithDesktop(target); }

bool ShellOpenA(const char* target) {
  if (!target) return false;
  LWideBuf wide(target);
  return PlatformOpenWithDesktop(wide.text);
}

bool RunAsDesktopUser(const char16_t* file, const LStrList* arguments, int32_t showState) {
  LFileInfo info;
  if (!file || !PlatformGetFileInfoFollow(file, &info) || info.kind == kFileKindNone) return false;
  if (!PlatformIsExecutableFile(file)) return PlatformOpenWithDesktop(file);
  LStrList command;
  // The program path goes first, so the caller's list holds only the arguments proper; a null list
  // means none.
  if (!command.Add(file)) return false;
  for (uint64_t i = 0; arguments && i < arguments->count; ++i) {
    if (!command.Add(arguments->items[i])) return false;
  }
  // Results up to 31 count as failure, the convention known from WinExec.
  return StartProcess(command, showState) > 31;
}
