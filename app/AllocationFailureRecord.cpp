/*
 * Writes two settings behind an exchange flag, so a failure inside WriteSettingString returns at
 * once instead of recursing.
 */
#include "app/AllocationFailureRecord.h"

#include <atomic>

#include "app/Settings.h"

namespace {

std::atomic<int32_t> g_recording{0};

}  // namespace

void RecordAllocationFailure() {
  if (g_recording.exchange(1) == 1) return;
  WriteSettingString(u"UsageStats", u"LastFailed", u"malloc");
  WriteSettingString(u"UsageStats", u"LastFailedReason", u"");
  g_recording.store(0);
}
