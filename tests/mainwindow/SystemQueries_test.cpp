/*
 * Checks the elapsed-time steps, the parsing and ageing of driver dates, and the list of monitor
 * adapters. Dates are compared as local times built by a helper, and the current time is passed
 * in, so most results do not depend on the day of the run. The age check also records its outcome
 * in the settings, which a scoped key store holds.
 */
#include "mainwindow/SystemQueries.h"

#include <gtest/gtest.h>

#include <ctime>

#include "ScopedKeyStore.h"
#include "base/system/SettingsAccess.h"

namespace {

// Months and days are given as written, starting at 1. The -1 for daylight saving lets mktime
// decide for that date; a fixed 0 would shift summer dates by an hour.
int64_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  struct tm when = {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&when));
}

TEST(SystemQueries, ElapsedStepDoublesPastEachLimit) {
  struct Case {
    uint32_t ms;
    int32_t step;
  };
  // The limits are inclusive and lie at 400, 800, 1600 and 3200 ms: 800 still gives 2, 801 gives
  // 4.
  for (Case c : {Case{0, 1}, Case{400, 1}, Case{401, 2}, Case{800, 2}, Case{801, 4}, Case{1601, 8}, Case{3200, 8},
                 Case{3201, 16}}) {
    EXPECT_EQ(ElapsedStepAfter(c.ms), c.step) << c.ms;
  }
}

TEST(SystemQueries, DriverDatesAndTheirAge) {
  EXPECT_EQ(ParseDriverDateText("1-31-2024"), Local(2024, 1, 31));
  // Two-digit years fall in either century: 19 is read as 2019 and 99 as 1999. Unreadable text
  // gives 0, which the age check treats as needing an update.
  EXPECT_EQ(ParseDriverDateText("5-1-19"), Local(2019, 5, 1));
  EXPECT_EQ(ParseDriverDateText("5-1-99"), Local(1999, 5, 1));
  EXPECT_EQ(ParseDriverDateText("garbage"), 0);
  EXPECT_EQ(ParseDrmDriverDate("20160929"), Local(2016, 9, 29));
  EXPECT_EQ(ParseDrmDriverDate("2016"), 0);
  EXPECT_TRUE(DriverNeedsUpdate(ParseDriverDateText("1-31-2024"), Local(2024, 7, 31, 0, 0, 1)));
  EXPECT_FALSE(DriverNeedsUpdate(ParseDriverDateText("1-31-2024"), Local(2024, 7, 31)));
  // Six months after August 31 is February 28.
  EXPECT_FALSE(DriverNeedsUpdate(ParseDriverDateText("8-31-2024"), Local(2025, 2, 28)));
  EXPECT_TRUE(DriverNeedsUpdate(ParseDriverDateText("8-31-2024"), Local(2025, 2, 28, 0, 0, 1)));
  EXPECT_TRUE(DriverNeedsUpdate(0, Local(2000, 1, 1)));
}

TEST(SystemQueries, AgeCheckRunsOnceAndAsksWhenUnknown) {
  ScopedKeyStore store;
  WriteSettingInt(u"InfoBar", u"CheckUpdateDrivers", 1);
  // Far in the future every driver is old.
  CheckDisplayDriverAge(Local(2200, 1, 1));
  // The check clears its own request, so it does not run again until it is set anew.
  EXPECT_EQ(ReadSettingInt(u"InfoBar", u"CheckUpdateDrivers", 9), 0);
  EXPECT_EQ(ReadSettingInt(u"InfoBar", u"AskUpdateDrivers", 0), 1);
}

TEST(SystemQueries, AdaptersFollowTheScreens) {
  EXPECT_GE(CountMonitorAdapters(), 1);
  LMonitorAdapter adapter;
  ASSERT_TRUE(GetMonitorAdapter(0, &adapter));
  EXPECT_TRUE(adapter.attachedToDesktop);
  // The count itself is one past the last valid index and must be refused.
  EXPECT_FALSE(GetMonitorAdapter(CountMonitorAdapters(), &adapter));
  EXPECT_EQ(ReadDrmDriverDate("/nonexistent/card0"), 0);
}

}  // namespace
