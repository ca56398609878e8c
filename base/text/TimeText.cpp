/*
 * Converts between signed millisecond durations and clock text. The formatters share one path:
 * take the magnitude, add half a unit where they round, split it into clock fields, then write
 * sign and fields to the caller's array. Parsing keeps a running total in one scan and does not
 * call the validity check.
 */
#include "base/text/TimeText.h"

#include "base/text/Format.h"

namespace {

// Writes the sign, then the formatted magnitude, and terminates.
void FormatSigned(bool negative, char16_t* out, const char16_t* format, const LFormatArg* args) {
  // Capacity becomes 31, leaving the last element for the NUL that Terminate writes.
  LFixedStringW target(out, kTimeTextCapacity);
  if (negative) target.AppendChar(u'-');
  FormatString(&target, format, args);
  target.Terminate();
}

// Negating as unsigned keeps INT64_MIN valid: its magnitude, 2^63, does not fit int64_t.
uint64_t Magnitude(int64_t ms) {
  return ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
}

struct LClock {
  int64_t hours;
  int32_t minutes, seconds, millis;
};

LClock Split(uint64_t m) {
  return {static_cast<int64_t>(m / 3600000), static_cast<int32_t>(m / 60000 - (m / 3600000) * 60),
          static_cast<int32_t>(m / 1000 - (m / 60000) * 60), static_cast<int32_t>(m % 1000)};
}

}  // namespace

void FormatTimeMs(int64_t ms, char16_t* out) {
  LClock c = Split(Magnitude(ms));
  FormatSigned(ms < 0, out, u"%lld:%.2d:%.2d.%.3d", FormatArgs(c.hours, c.minutes, c.seconds, c.millis).data());
}

void FormatTimeSeconds(int64_t ms, char16_t* out) {
  LClock c = Split(Magnitude(ms));
  FormatSigned(ms < 0, out, u"%d:%.2d:%.2d",
               FormatArgs(static_cast<int32_t>(c.hours), c.minutes, c.seconds).data());
}

void FormatTimeTenths(int64_t ms, char16_t* out) {
  // Rounding before the split lets a carry reach every field: 59960 becomes 60010 and shows
  // 0:01:00.0.
  LClock c = Split(Magnitude(ms) + 50);
  FormatSigned(ms < 0, out, u"%d:%.2d:%.2d.%.1d",
               FormatArgs(static_cast<int32_t>(c.hours), c.minutes, c.seconds, c.millis / 100).data());
}

void FormatTimeHundredths(int64_t ms, char16_t* out) {
  LClock c = Split(Magnitude(ms) + 5);
  FormatSigned(ms < 0, out, u"%d:%.2d:%.2d.%.2d",
               FormatArgs(static_cast<int32_t>(c.hours), c.minutes, c.seconds, c.millis / 10).data());
}

int64_t ParseTimeMs(const char16_t* text) {
  // Unsigned arithmetic: an absurdly long text wraps instead of overflowing.
  uint64_t result = 0, weight = 1000, field = 0;
  int colons = 0;
  bool negative = false;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    char16_t c = *p;
    if (c >= u'0' && c <= u'9') {
      uint64_t d = static_cast<uint64_t>(c - u'0');
      if (weight < 1000) {
        // From the fourth decimal on, weight is 0 and digits add nothing.
        result += d * weight;
        weight /= 10;
      } else {
        // The field's digits add up to its value in whole seconds.
        result += d * 1000 + 9 * field;
        // field is the number so far in milliseconds; a digit multiplies it by ten, so result
        // gains nine more of it: "90" adds 9000, then 81000.
        field = field * 10 + d * 1000;
      }
    } else if (c == u':') {
      // The third colon starts a fraction instead of scaling the total: 1:02:03:5 ends in 500 ms.
      if (colons == 2) {
        weight = 100;
      } else {
        result *= 60;
      }
      field = 0;
      ++colons;
    } else if (c == u'.') {
      if (weight >= 1000) weight = 100;
    } else if (c == u'-') {
      negative = true;
    }
  }
  return negative ? static_cast<int64_t>(0 - result) : static_cast<int64_t>(result);
}

bool IsValidTimeText(const char16_t* text) {
  int colons = 0, dots = 0;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (*p == u':') {
      if (++colons > 3 || dots > 0) return false;
    } else if (*p == u'.') {
      if (++dots > 1) return false;
    } else if (*p < u'0' || *p > u'9') {
      return false;
    }
  }
  return true;
}
