/*
 * Converts between seconds since 1970 and local date and time texts, and does calendar arithmetic
 * on such times. Formatting splits a time with localtime_r and writes into arrays that must hold
 * kDateTextCapacity characters, emptied first so that a failure leaves a valid text. Parsing scans
 * integers over arrays filled with defaults, so fields that are not read keep them. Parsing, month
 * arithmetic and the build date all end in MakeLocalTime, which applies the year rule and leaves
 * daylight saving to mktime.
 */
#include "base/text/DateText.h"

#include <ctime>

#include "base/text/Format.h"

namespace {

void FormatInto(char16_t* out, const char16_t* format, const LFormatArg* args) {
  LFixedStringW target(out, kDateTextCapacity);
  FormatString(&target, format, args);
  target.Terminate();
}

bool LocalParts(int64_t t, struct tm* parts) {
  time_t value = static_cast<time_t>(t);
  return localtime_r(&value, parts) != nullptr;
}

void FormatDate(const struct tm& p, char16_t* out) {
  FormatInto(out, u"%.4d-%.2d-%.2d", FormatArgs(p.tm_year + 1900, p.tm_mon + 1, p.tm_mday).data());
}

void FormatClock(const struct tm& p, const char16_t* format, char16_t* out) {
  FormatInto(out, format, FormatArgs(p.tm_hour, p.tm_min, p.tm_sec).data());
}

// The year rule shared by every local-time builder.
int32_t FullYear(int32_t year) {
  // 24 becomes 2024, 99 becomes 1999, and 1900 or later stays as it is.
  if (year < 70) return 2000 + year;
  if (year < 1900) return 1900 + year;
  return year;
}

// One "%d" of the C library's formatted input: white space, a sign, digits.
bool ScanInt(const char16_t** cursor, int32_t* value) {
  const char16_t* p = *cursor;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return false;
  int64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    // Further digits are consumed but not added, which keeps v within 64 bits and still moves the
    // cursor past the number.
    if (v < 1000000000) v = v * 10 + (*p - u'0');
  }
  *value = static_cast<int32_t>(negative ? -v : v);
  *cursor = p;
  return true;
}

// "%d<sep>%d<sep>%d": fills fields until one cannot be read; returns the count.
int ScanFields(const char16_t** cursor, char16_t separator, int32_t* fields, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // The separator must follow the number directly, while blanks after it are skipped by
      // ScanInt. A second dash is read as a sign: "2024--5" gives -5 for the month.
      if (**cursor != separator) return i;
      ++*cursor;
    }
    if (!ScanInt(cursor, &fields[i])) return i;
  }
  return count;
}

}  // namespace

void FormatDateIso(int64_t t, char16_t* out) {
  struct tm p;
  out[0] = 0;
  // 0 means not set and gives the empty text.
  if (t != 0 && LocalParts(t, &p)) FormatDate(p, out);
}

void FormatDateAndTime(int64_t t, char16_t* dateOut, char16_t* timeOut) {
  struct tm p;
  dateOut[0] = timeOut[0] = 0;
  if (t == 0 || !LocalParts(t, &p)) return;
  FormatDate(p, dateOut);
  FormatClock(p, u"%.2d:%.2d:%.2d", timeOut);
}

void FormatDateTimeIso(int64_t t, char16_t* out) {
  struct tm p;
  out[0] = 0;
  // Here 0 is not treated as unset; it is formatted as the local time of the 1970 epoch.
  if (!LocalParts(t, &p)) return;
  FormatInto(out, u"%.4d-%.2d-%.2d %.2d:%.2d:%.2d",
             FormatArgs(p.tm_year + 1900, p.tm_mon + 1, p.tm_mday, p.tm_hour, p.tm_min, p.tm_sec).data());
}

void FormatTimeOfDayDashed(int64_t t, char16_t* out) {
  struct tm p;
  out[0] = 0;
  if (t != 0 && LocalParts(t, &p)) FormatClock(p, u"%.2d-%.2d-%.2d", out);
}

int64_t ParseDateTimeText(const char16_t* dateText, const char16_t* timeText, int64_t* out) {
  if (!dateText || !dateText[0]) {
    *out = 0;
    return 0;
  }
  // Missing parts mean the first of the month or year and midnight, so "2024-03" is 1 March 2024,
  // 00:00:00.
  int32_t date[3] = {0, 1, 1}, clock[3] = {0, 0, 0};
  const char16_t* cursor = dateText;
  ScanFields(&cursor, u'-', date, 3);
  cursor = timeText ? timeText : u"";
  ScanFields(&cursor, u':', clock, 3);
  int64_t t;
  // On failure the answer is -1 and out keeps its old value.
  if (!MakeLocalTime(&t, date[0], date[1], date[2], clock[0], clock[1], clock[2])) return -1;
  *out = t;
  return t;
}

bool IsValidDateTimeText(const char16_t* text) {
  // The -1 marks make a missing date field fail the range test below.
  int32_t f[6] = {-1, -1, -1, -1, -1, -1};
  const char16_t* cursor = text ? text : u"";
  int read = ScanFields(&cursor, u'-', f, 3);
  // The blank between date and time matches any white space, none included.
  if (read == 3) read += ScanFields(&cursor, u':', f + 3, 3);
  if (f[0] < 1970 || f[0] > 2999 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > DaysInMonth(f[0], f[1])) {
    return false;
  }
  // A missing time field passes; one that is present must be in range.
  static const int32_t kLimits[3] = {23, 59, 59};
  for (int i = 0; i < 3; ++i) {
    // Fields are read in order, so a time field is present exactly when its index is below the
    // count.
    if (3 + i < read && (f[3 + i] < 0 || f[3 + i] > kLimits[i])) return false;
  }
  return true;
}

bool AddMonthsToTime(int64_t t, int32_t months, int64_t* out) {
  struct tm p;
  if (!LocalParts(t, &p)) return false;
  int64_t year = p.tm_year + 1900;
  // Counts months from January of the starting year; it may be negative or exceed 11.
  int64_t index = static_cast<int64_t>(p.tm_mon) + months;
  int32_t month;
  if (index >= 0) {
    year += index / 12;
    month = static_cast<int32_t>(index % 12);
  } else {
    // Division truncates toward zero, so negative indexes are mirrored first. Index -1 gives back
    // 0, December of the year before; -13 gives 12, December two years before.
    int64_t back = -(index + 1);
    year -= 1 + back / 12;
    month = 11 - static_cast<int32_t>(back % 12);
  }
  if (year < 1 || year > 1000000) return false;
  int32_t days = DaysInMonth(static_cast<int32_t>(year), month + 1);
  // 31 January 2024 plus one month gives 29 February; without the limit mktime would roll 31
  // February over to 2 March.
  int32_t day = p.tm_mday < days ? p.tm_mday : days;
  return MakeLocalTime(out, static_cast<int32_t>(year), month + 1, day, p.tm_hour, p.tm_min, p.tm_sec);
}

// The date is that of the last compilation of this source, not of the last link of the program.
bool GetBuildDate(int64_t* out) {
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* date = __DATE__;  // "Mmm dd yyyy", the day padded with a blank
  int32_t month = 0;
  for (int i = 0; i < 12; ++i) {
    if (date[0] == kMonths[i][0] && date[1] == kMonths[i][1] && date[2] == kMonths[i][2]) month = i + 1;
  }
  int32_t day = 0, year = 0;
  const char* p = date + 3;
  while (*p == ' ') ++p;
  for (; *p >= '0' && *p <= '9'; ++p) day = day * 10 + (*p - '0');
  while (*p == ' ') ++p;
  for (; *p >= '0' && *p <= '9'; ++p) year = year * 10 + (*p - '0');
  return MakeLocalTime(out, year, month, day, 0, 0, 0);
}

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // 2000 and 2024 are leap years, 1900 is not.
  if (month == 2 && (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0))) return 29;
  return kDays[month - 1];
}

// Leaves out unchanged on failure. Fields beyond their range are normalised by mktime rather than
// refused, so month 0 is December of the year before; GetWindowsReleaseDate relies on that.
bool MakeLocalTime(int64_t* out, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second) {
  struct tm p = {};
  p.tm_year = FullYear(year) - 1900;
  p.tm_mon = month - 1;
  p.tm_mday = day;
  p.tm_hour = hour;
  p.tm_min = minute;
  p.tm_sec = second;
  // A negative value lets the C library decide whether daylight saving applies; the 0 from the
  // initialiser would claim standard time and shift summer times by the offset.
  p.tm_isdst = -1;
  time_t t = mktime(&p);
  if (t == static_cast<time_t>(-1)) return false;
  *out = static_cast<int64_t>(t);
  return true;
}
