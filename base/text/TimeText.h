// Durations as text: the "h:mm:ss.mmm" forms shown in the timeline, clip
// panels, subtitle editors and capture windows, and their parser.
#pragma once

#include <cstdint>

// Every formatter writes into an array of at least this many characters.
inline constexpr int kTimeTextCapacity = 32;

// Durations are signed milliseconds; a negative one is written as '-' and the
// text of its magnitude. Hours are never padded and never wrap.
void FormatTimeMs(int64_t ms, char16_t* out);          // "1:02:03.004", no rounding
void FormatTimeSeconds(int64_t ms, char16_t* out);     // "1:02:03", milliseconds cut off
void FormatTimeTenths(int64_t ms, char16_t* out);      // "1:02:03.0", rounded to 1/10 s
void FormatTimeHundredths(int64_t ms, char16_t* out);  // "1:02:03.00", rounded to 1/100 s

// Reads seconds, minutes:seconds or hours:minutes:seconds, each with an
// optional fraction after '.'; a '-' anywhere makes the value negative and
// other characters are skipped. Fields have no upper limit ("90" is 90 s); a
// fourth ':' field reads as a fraction. Null reads as 0.
int64_t ParseTimeMs(const char16_t* text);

// Only digits, ':' and '.', at most three ':' and one '.', no ':' after the
// '.'. The empty text (and null) is valid.
bool IsValidTimeText(const char16_t* text);
