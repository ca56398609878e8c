// Plugs the program run, the start-up lock and the single-instance hand-off
// into the process entry (app/ProcessEntry.h). main() calls it first.
#pragma once

void RegisterProgramEntryHooks();
