/*
 * Arms the process against fatal signals at start-up and, when one arrives, reports it through a
 * separate helper process. Installation prepares what the filter will need, since little may be
 * done inside a signal handler. The filter lets one thread through, fills a static record, prints
 * the crash id, runs the helper on the record and ends the process. A C++ terminate joins the same
 * path by raising SIGABRT.
 */
#include "app/diagnostics/CrashHandling.h"

#include <atomic>
#include <cstring>
#include <exception>

#include "app/MainThreadState.h"
#include "app/SystemInfo.h"
#include "app/diagnostics/CrashRecord.h"
#include "app/diagnostics/DumpRoles.h"
#include "app/diagnostics/RunMarker.h"
#include "base/system/HelperProcess.h"
#include "base/text/Strings.h"
#include "base/threads/ThreadTable.h"
#include "platform/CrashChild.h"
#include "platform/CrashSignals.h"
#include "platform/ModuleMap.h"
#include "platform/NativePath.h"
#include "platform/ProcessId.h"
#include "platform/PureVirtualCall.h"
#include "platform/SelfProcess.h"
#include "platform/Thread.h"

namespace {

// The thread that entered the filter first; 0 until a crash.
std::atomic<uint32_t> g_filterThread{0};
// Static: the alternate signal stack is small.
LCrashRecord g_record;
char g_crashLine[1024];

void OnTerminate() {
  PlatformWriteCrashLine("roduvido: terminate called\n");
  // Ends in SIGABRT, so the crash handling reports it.
  std::abort();
}

void WriteCrashLine(const char16_t* crashId) {
  static const char kHead[] = "roduvido: crashed: ";
  std::memcpy(g_crashLine, kHead, sizeof kHead - 1);
  char* rest = g_crashLine + sizeof kHead - 1;
  // One byte is held back for the newline: after the 19-character head 1004 are left, so newline
  // and NUL still fit behind the longest id.
  size_t room = sizeof g_crashLine - (sizeof kHead - 1) - 1;
  if (!WideToNative(crashId, rest, room)) rest[0] = 0;
  size_t n = std::strlen(g_crashLine);
  g_crashLine[n] = '\n';
  g_crashLine[n + 1] = 0;
  PlatformWriteCrashLine(g_crashLine);
}

}  // namespace

void FillCrashRecord(const LPlatformCrash& crash, LCrashRecord* record) {
  // Zeroing defines the reserved bytes and leaves moduleName empty when no module holds the
  // address.
  std::memset(record, 0, sizeof *record);
  StoreCrashFacts(crash, record);
  record->processId = PlatformCurrentProcessId();
  record->threadId = crash.threadId;

  record->freeMemoryMb = static_cast<uint32_t>(MegabytesOf(GetAvailableMemory()));
  record->largestFreeBlockMb = MegabytesOf(GetLargestFreeAddressBlock());

  LModulePlace place;
  uint64_t address = crash.instructionPointer;
  if (PlatformFindModules(0, &address, 1, &place) && place.found &&
      !NativeToWide(place.module, record->moduleName, 260)) {
    record->moduleName[0] = 0;
  }
  // The order matters: the kind text needs the free-block figure, and the crash id needs the kind
  // text and the module name.
  FormatCrashKindText(PlatformClassifyCrash(crash), record->largestFreeBlockMb, record->kindText);
  ComposeCrashIdForThread(record->crashId, record->kindText, record->moduleName, crash.threadId);
  record->articleCode = KnownModuleArticleCode(record->moduleName);
}

void CrashFilter(const LPlatformCrash& crash) {
  // The next start must not ask about this run: it is reported now.
  RemoveRunMarkerAtCrash();
  uint32_t first = 0;
  // A failed exchange puts the owner's id in first, which tells a crash inside the filter from one
  // on another thread. The weak form could fail with first still 0 and put the first crashing
  // thread to sleep.
  if (!g_filterThread.compare_exchange_strong(first, crash.threadId)) {
    if (first == crash.threadId) return;  // the filter itself failed: pass the signal on
    PlatformSleep(kPlatformInfinite);     // the first crash ends the process
  }
  FillCrashRecord(crash, &g_record);
  WriteCrashLine(g_record.crashId);
  PlatformRunCrashChild(&g_record, sizeof g_record, kHelperLongSilenceMs);
  PlatformEndProcessAtCrash(1);
}

bool InstallCrashHandling() {
  // Must run on the main thread, whose id later marks a crash as the main thread's.
  SetUiThreadId(PlatformCurrentThreadId());
  SetMainActivity(kActivityStartup);
  SetCurrentMainMessage(0);
  RegisterCrashHelpers();

  char16_t program[kMaxPath * 4];
  if (PlatformGetExecutablePath(program, sizeof program / sizeof program[0])) {
    const char16_t* arguments[] = {program, u"-exe", u"DebugCrashReport", nullptr};
    PlatformPrepareCrashChild(arguments);
  }
  char16_t marker[kMaxPath];
  MakeRunMarkerPath(marker);

  std::set_terminate(OnTerminate);
  PlatformSetPureVirtualHandler(OnPureVirtualCall);
  // Installed last, when the state CrashFilter reads is in place.
  return PlatformInstallCrashSignals(CrashFilter);
}
