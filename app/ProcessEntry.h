// The process entry of the single executable: prepares the process, picks
// its role from the first argument (installer, notifications, scheduled
// tasks, helper tools, the cache clean-up, ...) and either runs that role,
// hands the arguments to a running copy, or runs the program.
#pragma once

#include <cstdint>

// What the entry calls of the program run, the instance hand-off, the
// start-up lock and the helper tools, which live in other parts of the
// program; each null member has a default (no lock, no running copy, a
// program run that says it is not available, no helper tools).
struct LEntryHooks {
  // Serialises starts across processes: true when the lock was taken within
  // the budget. Release is called once the lock is no longer needed and
  // must do nothing when it is not held.
  bool (*acquireStartupLock)(uint32_t budgetMs);
  void (*releaseStartupLock)();
  // True when a running copy took the arguments (this process then ends).
  bool (*handOffToRunningInstance)();
  void (*closeRunningInstances)();
  int32_t (*runProgram)();
  // The "-exe" role: runs the helper tool of that name; its result.
  int32_t (*runChildTool)(const char16_t* name);
};

// The table must stay valid while registered; null restores the defaults.
void SetEntryHooks(const LEntryHooks* hooks);

// Runs the entry over the argument cache (base/system/CommandLineArgs.h, filled by
// main()); returns the process exit code: 0, except "-exe" (1 when the tool
// failed), "-elevated" (1) and the installer ("-bootstrap", "-installer" as
// the first argument: its result).
int32_t RunProcessEntry();

// Start-up flags set by the entry and read later by the program run.
// Started by a role that goes on to a normal run (a scheduled task or a
// notification): the start-up suggestions are skipped.
bool IsScheduledStart();
// "-opentutorial": the tutorial page opens once the main window shows.
bool IsOpenTutorialRequested();
// The tutorial page has been opened: the request is done.
void ClearOpenTutorialRequest();
// The number given with "-installrelated".
int32_t RelatedProgramNumber();
void ResetStartupFlagsForTesting();

// Roles that dump or report another process act only for the copy that
// started them: true when pid is this process's parent.
bool IsOwnParentProcess(uint32_t pid);
