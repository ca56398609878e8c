// What happens when the program crashes. The failing process shows nothing
// and writes no dump itself: its signal handler packs what it knows into a
// crash record, starts the helper copy "<program> -exe DebugCrashReport"
// (prepared at start-up), hands it the record and lets it trace this
// process; the helper dumps the process from outside and talks to the user;
// then the failing process ends with exit code 1.
#pragma once

#include <cstdint>

struct LPlatformCrash;
struct LCrashRecord;

// Installs the crash handling, before anything else of the program runs:
// the main-thread state, the crash helper's command line, the run marker's
// paths, the crash signal handlers, the terminate handler, the pure virtual
// call handler and the helper roles. False when the handlers could not be
// installed.
bool InstallCrashHandling();

// The signal handler's work (async-signal-safe): the record, the helper,
// the end. Runs once; a crash inside it passes the signal on, and a crash
// of another thread meanwhile waits for the end the first one brings.
void CrashFilter(const LPlatformCrash& crash);

// Fills the record as the filter does (for the crashed thread); exposed so
// the record can be checked without crashing.
void FillCrashRecord(const LPlatformCrash& crash, LCrashRecord* record);
