/*
 * Has dumps of a process written by a separate helper process and registers the two roles that do
 * so. SaveDumpOutOfProcess fills in a request, lets descendants trace this process and runs the
 * program again in the save role, which checks the request and calls WriteDumpOfProcess. The crash
 * role passes its crash record to ReportCrashInChild, which uses the same writer. Result 2 means
 * that a role refused its input.
 */
#include "app/diagnostics/DumpRoles.h"

#include <cstring>
#include <mutex>

#include "app/ProcessEntry.h"
#include "app/Settings.h"
#include "app/SystemInfo.h"
#include "app/diagnostics/CrashRecord.h"
#include "app/diagnostics/DumpFiles.h"
#include "app/diagnostics/ProblemReport.h"
#include "base/system/HelperChannel.h"
#include "base/system/HelperProcess.h"
#include "base/system/HelperRegistry.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/Clock.h"
#include "platform/DumpWriter.h"
#include "platform/NativePath.h"
#include "platform/ProcessId.h"
#include "platform/Thread.h"

namespace {

constexpr int32_t kFullDumpBelowMb = 200;

// One dump request at a time: the ptrace permission is process-wide.
std::mutex g_requestLock;

class LSaveDumpRole final : public LHelperEntry {
 public:
  LSaveDumpRole() : LHelperEntry(u"DebugSaveDumpFile") {}

  int32_t Run(LHelperChannel* channel) override {
    LDumpRequest request{};
    if (!channel->ReadInput(&request, sizeof request)) {
      channel->WriteResult(2, &request, sizeof request);
      return 2;
    }
    // The text came from another process, so it is terminated inside the array before anything
    // reads it as a string.
    request.path[259] = 0;
    // Only the copy that started us, and only into our own dump folder.
    if (!IsOwnParentProcess(request.processId) || !IsOwnDumpPath(request.path)) {
      channel->WriteResult(2, &request, sizeof request);
      return 2;
    }
    int32_t largestMb = MegabytesOf(GetLargestFreeAddressBlock());
    WriteDumpOfProcess(request.processId, request.threadId, request.path, nullptr, largestMb);
    // Success whatever the dump's outcome: a failed one is in "DmpErr".
    channel->WriteResult(0, &request, sizeof request);
    return 0;
  }
};

class LCrashReportRole final : public LHelperEntry {
 public:
  LCrashReportRole() : LHelperEntry(u"DebugCrashReport") {}

  int32_t Run(LHelperChannel* channel) override {
    static LCrashRecord record;
    std::memset(&record, 0, sizeof record);
    if (!channel->ReadInput(&record, sizeof record) || !IsOwnParentProcess(record.processId)) {
      channel->WriteResult(2, &record, sizeof record);
      return 2;
    }
    record.crashId[259] = record.kindText[259] = record.moduleName[259] = 0;
    int32_t result = ReportCrashInChild(record);
    channel->WriteResult(result, &record, sizeof record);
    return result;
  }
};

}  // namespace

void RegisterCrashHelpers() {
  static LSaveDumpRole saveDump;
  static LCrashReportRole crashReport;
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterHelper(&saveDump);
    RegisterHelper(&crashReport);
  });
}

bool SaveDumpOutOfProcess(const char16_t* path, uint32_t threadId) {
  LDumpRequest request{};
  request.processId = PlatformCurrentProcessId();
  // Resolved here, because inside the helper the current thread would be one of the helper's own.
  request.threadId = threadId ? threadId : PlatformCurrentThreadId();
  CopyMaxPathW(request.path, path);
  std::lock_guard<std::mutex> hold(g_requestLock);
  // The lock has to span both switches: a second request ending in between would withdraw the
  // permission while this helper is still dumping.
  PlatformLetDescendantsTrace(true);
  LSilentProgressSink sink;
  // Preset to the refusal code, so a run that delivers no result counts as a failure.
  int32_t result = 2;
  RunSelfAsHelper(&result, &sink, &request, sizeof request, u"DebugSaveDumpFile", false, nullptr);
  PlatformLetDescendantsTrace(false);
  return result == 0;
}

bool WriteDumpOfProcess(uint32_t processId, uint32_t threadId, const char16_t* path, const LCrashRecord* crash,
                        int32_t largestFreeBlockMb) {
  // Declared outside the branch because target keeps pointers to facts and note until the last
  // write below.
  LPlatformCrash facts{};
  char note[780] = {};
  LDumpTarget target;
  target.processId = processId;
  target.focusThreadId = threadId;
  if (crash) {
    CrashFactsOfRecord(*crash, &facts);
    target.crash = &facts;
    WideToNative(crash->crashId, note, sizeof note);
    target.note = note;
  }
  int error = -1;
  // With 150 MB as the largest block and a tick count of 42500, second 42 is even and the full
  // dump is tried; at 43100 second 43 is odd and only the small one is written.
  if (largestFreeBlockMb < kFullDumpBelowMb && (PlatformTickCount() / 1000) % 2 == 0) {
    target.full = true;
    error = PlatformWriteProcessDump(target, path);
  }
  // The initial -1 leads here when the full dump was not tried, just as a failed attempt does.
  if (error != 0) {
    target.full = false;
    error = PlatformWriteProcessDump(target, path);
  }
  if (error != 0) WriteSettingInt(u"Errors", u"DmpErr", error);
  return error == 0;
}
