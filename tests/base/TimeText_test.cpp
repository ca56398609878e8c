/*
 * Checks the conversion between milliseconds and time text in both directions, and the validity
 * check on such text. Tables pair inputs with exact results, and a round trip ties the parser to
 * the millisecond format.
 */
#include "base/text/TimeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string FormatWith(void (*format)(int64_t, char16_t*), int64_t ms) {
  char16_t out[kTimeTextCapacity];
  format(ms, out);
  return out;
}

constexpr int64_t kHour = 3600000, kMinute = 60000, kSecond = 1000;

TEST(FormatTime, Table) {
  // The seconds format cuts, so 59999 ms is 0:00:59, while tenths and hundredths round to nearest
  // with halves away from zero: 59950 ms is 599.5 tenths, becomes 600 and carries into 0:01:00.0.
  // INT64_MIN matters because its magnitude does not fit in an int64_t.
  struct Case {
    void (*format)(int64_t, char16_t*);
    int64_t ms;
    const char16_t* expected;
  } cases[] = {
      {FormatTimeMs, 0, u"0:00:00.000"},
      {FormatTimeMs, kHour + 2 * kMinute + 3 * kSecond + 4, u"1:02:03.004"},
      {FormatTimeMs, -1500, u"-0:00:01.500"},
      {FormatTimeMs, 100 * kHour, u"100:00:00.000"},
      {FormatTimeMs, INT64_MIN, u"-2562047788015:12:55.808"},
      {FormatTimeSeconds, 59999, u"0:00:59"},
      {FormatTimeSeconds, -kHour - 999, u"-1:00:00"},
      {FormatTimeTenths, 59950, u"0:01:00.0"},
      {FormatTimeTenths, 59949, u"0:00:59.9"},
      {FormatTimeTenths, -59950, u"-0:01:00.0"},
      {FormatTimeHundredths, 1234, u"0:00:01.23"},
      {FormatTimeHundredths, 1235, u"0:00:01.24"},
      {FormatTimeHundredths, 3599995, u"1:00:00.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(FormatWith(c.format, c.ms), c.expected);
  }
}

TEST(ParseTimeMs, Table) {
  // A third colon acts like the decimal point, so 1:2:3:45 ends in 3.45 seconds. Digits past the
  // milliseconds are cut, and digits around skipped characters join up: 1 min 5 reads as 15
  // seconds.
  struct Case {
    const char16_t* text;
    int64_t expected;
  } cases[] = {
      {u"1:02:03.5", kHour + 2 * kMinute + 3500},
      {u"-0:01", -1000},
      {u"1.2345", 1234},
      {u"", 0},
      {nullptr, 0},
      {u"1:2:3:45", kHour + 2 * kMinute + 3450},
      {u"90", 90 * kSecond},
      {u"2:30", 2 * kMinute + 30 * kSecond},
      {u"0.05", 50},
      {u"1..5", 1500},           // a second '.' is ignored
      {u"1 min 5", 15 * kSecond},  // other characters are skipped
      {u"12:34:56.789", 12 * kHour + 34 * kMinute + 56789},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null");
    EXPECT_EQ(ParseTimeMs(c.text), c.expected);
  }
}

TEST(ParseTimeMs, ReadsBackWhatFormatTimeMsWrites) {
  // The values cover zero, a negative time and hours of three digits.
  for (int64_t ms : {int64_t{0}, int64_t{1}, int64_t{59999}, -kHour - 1, 123 * kHour + 4567}) {
    EXPECT_EQ(ParseTimeMs(FormatWith(FormatTimeMs, ms).c_str()), ms);
  }
}

TEST(IsValidTimeText, Table) {
  // Stricter than the parser, which accepts a minus sign and skips letters. Four parts pass but
  // five do not, and no colon may follow the decimal point.
  struct Case {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"", true},       {u"1:02:03.5", true}, {u"1:2:3:4", true}, {u"12.5", true},
      {u"1.2.3", false}, {u"1.5:00", false},   {u"1:2:3:4:5", false}, {u"-1", false},
      {u"1a", false},    {u" 1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidTimeText(c.text), c.valid) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

}  // namespace
