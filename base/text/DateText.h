// Calendar times (signed seconds since 1970 UTC) as local date and time text,
// their parsing and validation, month arithmetic and the build date.
#pragma once

#include <cstdint>

// Every formatter writes into arrays of at least this many characters.
inline constexpr int kDateTextCapacity = 32;

// "2024-02-29"; the empty text when t is 0.
void FormatDateIso(int64_t t, char16_t* out);
// The date as above and "10:05:00"; both empty when t is 0.
void FormatDateAndTime(int64_t t, char16_t* dateOut, char16_t* timeOut);
// "2024-02-29 10:05:00"; 0 is formatted like any other time.
void FormatDateTimeIso(int64_t t, char16_t* out);
// "10-05-00", a form usable in file names; empty when t is 0.
void FormatTimeOfDayDashed(int64_t t, char16_t* out);

// Reads "y-m-d" and "h:m:s" (fields not read keep year 0, month 1, day 1,
// time 0; two-digit years below 70 are 20xx, other years below 1900 are
// 1900 + year) as local time. Returns the time, also stored in *out, or -1
// (out untouched). An empty (or null) date stores 0 and returns 0.
int64_t ParseDateTimeText(const char16_t* dateText, const char16_t* timeText, int64_t* out);

// True for "y-m-d h:m:s" with year 1970 to 2999, month 1 to 12, a day of that
// month, hour 0 to 23, minute and second 0 to 59; the time, or its last
// fields, may be missing.
bool IsValidDateTimeText(const char16_t* text);

// The same local day and time `months` later (negative goes back), the day
// reduced to the target month's last day. False (out untouched) when the
// result cannot be represented.
bool AddMonthsToTime(int64_t t, int32_t months, int64_t* out);

// Local midnight of the day the program was built; false when that fails.
bool GetBuildDate(int64_t* out);

// 28 to 31 by the Gregorian rule; 0 for a month outside 1 to 12.
int32_t DaysInMonth(int32_t year, int32_t month);

// Local time from its parts (month 1 to 12; daylight saving decided by the
// C library); years as in ParseDateTimeText. False (out untouched) when the
// conversion fails.
bool MakeLocalTime(int64_t* out, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second);
