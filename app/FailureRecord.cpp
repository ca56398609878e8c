#include "app/FailureRecord.h"

#include <atomic>
#include <mutex>

#include "app/UsageClock.h"
#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"

namespace {

// Recursive, as a critical section is: a store write that fails to allocate
// inside RecordLastFailure reaches RecordAllocationFailure on this thread.
std::recursive_mutex g_failureLock;
// Seconds since 1970 of the last allocation failure; 0 = none this run.
int64_t g_lastAllocationFailure = 0;
std::atomic<int32_t> g_recording{0};
std::atomic<LCallStackRecorder> g_recorder{nullptr};

}  // namespace

void RecordLastFailure(const char16_t* kind, const char16_t* reason) {
  std::lock_guard<std::recursive_mutex> hold(g_failureLock);
  WriteSettingString(u"UsageStats", u"LastFailed", kind);
  char16_t marked[260];
  if (g_lastAllocationFailure != 0 && UsageClockSeconds() - g_lastAllocationFailure < 5) {
    if (reason && reason[0]) {
      FormatToArrayArgs(marked, 260, u"MALLOC %s", FormatArgs(reason).data());
    } else {
      FormatToArray(marked, 260, u"MALLOC");
    }
    reason = marked;
  }
  WriteSettingString(u"UsageStats", u"LastFailedReason", reason ? reason : u"");
}

void RecordExportTypeFailure(int32_t exportType) {
  char16_t kind[260];
  FormatToArrayArgs(kind, 260, u"%s%i", FormatArgs(u"xt", exportType).data());
  RecordLastFailure(kind, u"");
}

void RecordPairFailure(const char16_t* prefix, const char16_t* subName) {
  char16_t kind[260];
  FormatToArrayArgs(kind, 260, u"%s.%s", FormatArgs(prefix, subName).data());
  RecordLastFailure(kind, u"");
}

void RecordAllocationFailure() {
  if (g_recording.exchange(1) == 1) return;
  {
    std::lock_guard<std::recursive_mutex> hold(g_failureLock);
    g_lastAllocationFailure = UsageClockSeconds();
    WriteSettingString(u"UsageStats", u"LastFailed", u"malloc");
    WriteSettingString(u"UsageStats", u"LastFailedReason", u"");
  }
  // Outside the lock (the recorder may allocate), inside the flag.
  if (LCallStackRecorder recorder = g_recorder.load()) recorder(u"LMallocFail");
  g_recording.store(0);
}

void SetCallStackRecorder(LCallStackRecorder recorder) { g_recorder.store(recorder); }

void ResetFailureRecordForTesting() {
  std::lock_guard<std::recursive_mutex> hold(g_failureLock);
  g_lastAllocationFailure = 0;
}
