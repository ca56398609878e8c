/*
 * Keeps counters of active use in the settings and turns the stored install date into an age in
 * days. The atomics hold the state of this process: whether a use was counted, when, and the
 * cached "Thanks" value.
 */
#include "app/ActiveUse.h"

#include <atomic>

#include "app/UsageClock.h"
#include "app/UsageCounters.h"
#include "base/system/SettingsAccess.h"

namespace {

// Called from the user-interface thread only; atomics keep tests honest.
std::atomic<bool> g_counted{false};
std::atomic<int64_t> g_lastCounted{0};
// -1 not read yet, else the "Thanks" value read once per process.
std::atomic<int32_t> g_thanks{-1};

}  // namespace

void CountActiveUse() {
  int64_t now = UsageClockSeconds();
  // A count at second 100 blocks calls up to second 110; second 111 counts again.
  if (g_counted.load() && now - g_lastCounted.load() < 11) return;
  g_counted.store(true);
  g_lastCounted.store(now);
  if (g_thanks.load() < 0) g_thanks.store(ReadSettingBool(u"Settings", u"Thanks", false) ? 1 : 0);
  if (g_thanks.load() == 0) BumpSettingCounter(u"Settings", u"FirstRunActive10sec");
  BumpSettingCounter(u"Settings", u"RunActive10sec");
}

bool GetDaysSinceInstall(int32_t* days) {
  *days = 0;
  int32_t installed = ReadSettingInt(u"Settings", u"InstallDateFirst", 0);
  if (installed == 0) return false;
  int64_t seconds = UsageClockSeconds() - installed;
  // Adding 0.5 before the truncating cast rounds: 129600 seconds are 1.5 days and give 2.
  if (seconds < 0) seconds = 0;
  *days = static_cast<int32_t>(static_cast<double>(seconds) / 86400.0 + 0.5);
  return true;
}

void ResetActiveUseForTesting() {
  g_counted.store(false);
  g_lastCounted.store(0);
  g_thanks.store(-1);
}
