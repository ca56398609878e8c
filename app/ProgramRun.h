// RunProgram: the normal run of the editor when no running copy was found.
// It draws the start-up A/B switches, shows the splash, builds the main
// window, runs it until it is gone and tears everything down in reverse.
#pragma once

#include <cstdint>

class LAppWindow;

// The program's version, as text and as the number versions compare as.
inline constexpr char16_t kProgramVersionText[] = u"18.65";
inline constexpr double kProgramVersion = 18.65;

// The process exit code of a normal run: 0, or 1 when the display cannot be
// opened.
int32_t RunProgram();

// The main window while the program runs; null before and after.
LAppWindow* GetMainAppWindow();

// Brings the main window to the front after a round trip through the
// browser (unless the default browser is Edge, which keeps the focus).
void BringProcessWindowToFront();

// True for six days after the day the program was built (a grace of 3, 7 or
// 14 days by version, and 3 more): the "Beta" menu and toolbar notes.
bool IsBuildRecent();
// The rule itself: buildDate is the build day's local midnight, now the
// time, both in seconds since 1970.
bool IsBuildRecentAt(int64_t buildDate, int64_t now, double version);
// Local midnight of the day this program was compiled.
int64_t ProgramBuildDate();
