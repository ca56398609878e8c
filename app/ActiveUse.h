// How long the program is really used: a counter of active use that the
// main window advances after each command, at most once every 11 seconds,
// and the days since the first installation.
#pragma once

#include <cstdint>

// Adds one to "RunActive10sec" of section "Settings" (and to
// "FirstRunActive10sec" until the thank-you page has been shown, "Thanks"),
// unless the last count of this process is less than 11 seconds ago. The
// first call of a run always counts.
void CountActiveUse();

// Days since "InstallDateFirst" of "Settings" (seconds since 1970), rounded
// to the nearest day; a date in the future gives 0. False (and 0 days) when
// the date is not known.
bool GetDaysSinceInstall(int32_t* days);

// Test seam: the next CountActiveUse is the run's first again, and "Thanks"
// is read afresh.
void ResetActiveUseForTesting();
