/*
 * Checks the conversion between epoch seconds and local date text, in both directions, under a
 * time zone fixed by the fixture. Local builds expected times and Iso turns results back into
 * text, so the checks read as calendar dates; both rely on the zone that tz_ sets before a test
 * body runs. The literal number in the formatter test ties the helpers to a known instant.
 */
#include "base/text/DateText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "ScratchFolder.h"

namespace {

// Central European time with its summer time, spelt as a POSIX rule so the
// test needs no time-zone database.
class DateTextTest : public ::testing::Test {
 protected:

  static int64_t Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    int64_t t = -1;
    EXPECT_TRUE(MakeLocalTime(&t, y, mo, d, h, mi, s));
    return t;
  }

  static std::u16string Iso(int64_t t) {
    char16_t out[kDateTextCapacity];
    FormatDateTimeIso(t, out);
    return out;
  }

  // In POSIX notation the sign is reversed: CET-1 lies one hour ahead of UTC. Summer time runs
  // from the last Sunday in March to the last Sunday in October, ending at 3:00.
  ScopedEnv tz_{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(DateTextTest, Formatters) {
  int64_t t = 1709197200;  // 2024-02-29 09:00:00 UTC, 10:00 in winter time
  char16_t date[kDateTextCapacity], clock[kDateTextCapacity];
  FormatDateIso(t, date);
  EXPECT_EQ(std::u16string(date), u"2024-02-29");
  FormatDateAndTime(t + 5, date, clock);
  EXPECT_EQ(std::u16string(date), u"2024-02-29");
  EXPECT_EQ(std::u16string(clock), u"10:00:05");
  FormatTimeOfDayDashed(t, clock);
  EXPECT_EQ(std::u16string(clock), u"10-00-00");
  // 120 days of 86400 seconds keep 09:00 UTC, which summer time shows as 11:00 instead of 10:00.
  EXPECT_EQ(Iso(t + 86400 * 120), u"2024-06-28 11:00:00");  // summer time

  // 0 means no date, except for FormatDateTimeIso.
  FormatDateIso(0, date);
  EXPECT_EQ(std::u16string(date), u"");
  FormatDateAndTime(0, date, clock);
  EXPECT_EQ(std::u16string(date) + std::u16string(clock), u"");
  FormatTimeOfDayDashed(0, clock);
  EXPECT_EQ(std::u16string(clock), u"");
  EXPECT_EQ(Iso(0), u"1970-01-01 01:00:00");
}

// Two-digit years can fall in either century: 24 becomes 2024, 99 becomes 1999. A missing time or
// missing seconds count as zero, but without a date the result is 0 whatever the time says, and
// out is overwritten too.
TEST_F(DateTextTest, ParseDateTimeText) {
  int64_t out = 7;
  EXPECT_EQ(ParseDateTimeText(u"24-2-29", u"", &out), Local(2024, 2, 29));
  EXPECT_EQ(Iso(out), u"2024-02-29 00:00:00");
  EXPECT_EQ(ParseDateTimeText(u"99-12-31", u"23:59:58", &out), Local(1999, 12, 31, 23, 59, 58));
  EXPECT_EQ(ParseDateTimeText(u"2023-7-1", u"8:5", &out), Local(2023, 7, 1, 8, 5, 0));
  EXPECT_EQ(ParseDateTimeText(u"", u"10:00:00", &out), 0);
  EXPECT_EQ(out, 0);
  out = 7;
  EXPECT_EQ(ParseDateTimeText(nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, 0);
}

// Accepts a date alone or with a partial time, and refuses values that mktime would quietly roll
// over, such as 31 April or 24:00:00.
TEST_F(DateTextTest, IsValidDateTimeText) {
  struct Case {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"2024-02-29", true},
      {u"2024-02-29 10:00:00", true},
      {u"2024-02-29 10", true},
      {u"2024-2-9  23:59:59", true},
      {u"2023-02-29 10:00:00", false},
      {u"1969-12-31 23:59:59", false},
      {u"3000-01-01", false},
      {u"2024-13-01", false},
      {u"2024-04-31", false},
      {u"2024-04-30 24:00:00", false},
      {u"2024-04-30 23:60:00", false},
      {u"2024-04-30 -1:00:00", false},
      {u"2024-04", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDateTimeText(c.text), c.valid)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST_F(DateTextTest, AddMonthsToTime) {
  int64_t out = 0;
  ASSERT_TRUE(AddMonthsToTime(Local(2024, 1, 31, 12, 30, 15), 1, &out));
  EXPECT_EQ(Iso(out), u"2024-02-29 12:30:15");
  ASSERT_TRUE(AddMonthsToTime(Local(2023, 1, 31), 1, &out));
  EXPECT_EQ(Iso(out), u"2023-02-28 00:00:00");
  ASSERT_TRUE(AddMonthsToTime(Local(2024, 1, 15), -1, &out));
  EXPECT_EQ(Iso(out), u"2023-12-15 00:00:00");
  ASSERT_TRUE(AddMonthsToTime(Local(2024, 1, 15), -12, &out));
  EXPECT_EQ(Iso(out), u"2023-01-15 00:00:00");
  ASSERT_TRUE(AddMonthsToTime(Local(2024, 1, 15), -13, &out));
  EXPECT_EQ(Iso(out), u"2022-12-15 00:00:00");
  // Counting months from 0, 10 + 27 = 37, which is three years and February; day 30 is then cut to
  // 28.
  ASSERT_TRUE(AddMonthsToTime(Local(2024, 11, 30), 27, &out));
  EXPECT_EQ(Iso(out), u"2027-02-28 00:00:00");
  // Across the change to summer time the local time of day stays.
  ASSERT_TRUE(AddMonthsToTime(Local(2024, 3, 1, 12), 1, &out));
  // The result is one hour short of 31 full days later, as clocks go forward on 31 March.
  EXPECT_EQ(Iso(out), u"2024-04-01 12:00:00");
}

TEST_F(DateTextTest, DaysInMonthAndYears) {
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
  EXPECT_EQ(DaysInMonth(2023, 0), 0);
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  EXPECT_EQ(Local(24, 1, 1), Local(2024, 1, 1));
  EXPECT_EQ(Local(99, 1, 1), Local(1999, 1, 1));
  EXPECT_EQ(Iso(Local(2024, 1, 1)), u"2024-01-01 00:00:00");
}

TEST_F(DateTextTest, BuildDateIsAPlausibleLocalMidnight) {
  int64_t built = 0;
  ASSERT_TRUE(GetBuildDate(&built));
  EXPECT_GT(built, Local(2024, 1, 1));
  EXPECT_LE(built, static_cast<int64_t>(time(nullptr)));
  // Position 11 is past the ten characters of the date and the blank.
  EXPECT_EQ(Iso(built).substr(11), u"00:00:00");
}

}  // namespace
