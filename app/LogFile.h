// The daily log of long-running network work (uploads write their progress,
// server replies and errors here): "<data folder>/Logs/YYYY-MM-DD Roduvido
// Log.txt", UTF-8 lines "hh:mm:ss message\r\n" in local time, appended and
// never read back by the program. Secrets in the text are masked.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Computes and creates the log folder and enables the log; until then
// every line is dropped. Called once at start-up; later calls do nothing.
void InitLogFile();

// One line with the time of day; an empty message writes nothing. Opening
// today's file waits up to 500 ms while another handle holds it (a dropped
// line is silent; the next line tries again). A new day starts a new file.
void LogLine(const char16_t* message);
// LogLine when the log is enabled.
void LogMessage(const char16_t* message);
// The two texts joined, as one line.
void LogTwoTexts(const char16_t* first, const char16_t* second);
// "%s%d" of the text and the number, cut at 259 characters.
void LogTextInt(const char16_t* text, int32_t value);

// The text with the values of tokens, passwords, secrets, keys and
// authorization headers replaced by "***": "access_token=abc&x=1" gives
// "access_token=***&x=1", "\"password\": \"pw\"" gives "\"password\": \"***\"".
void MaskLogSecrets(const char16_t* text, LStringW* out);

// Test seams: the clock (seconds since 1970; null restores the system's),
// and the return to the state before InitLogFile (the file is closed).
using LLogClock = int64_t (*)();
void SetLogClockForTesting(LLogClock clock);
void ResetLogFileForTesting();
