/*
 * Decides what this process is for and returns its exit code. Argument 1 is first looked up in a
 * table of roles; a role either ends the process or gives up its switch and lets a normal run
 * follow. Then come the version check, the uninstall and install modes, the start-up lock, the
 * hand-off to a running instance and finally the program itself. Replaceable hooks supply the
 * instance, lock and program steps, so they have to be set before the entry runs. Flags noted on
 * the way stay readable for later code.
 */
#include "app/ProcessEntry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/FailureRecord.h"
#include "app/Arguments.h"
#include "app/CacheFolder.h"
#include "app/InstallServices.h"
#include "app/IntegerText.h"
#include "app/Settings.h"
#include "app/SplitTests.h"
#include "base/system/CommandLineArgs.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/HelperRegistry.h"
#include "base/text/Strings.h"
#include "base/threads/ThreadTable.h"
#include "platform/ProcessId.h"
#include "platform/Thread.h"

namespace {

// Only the pointer is kept, so the hooks must outlive the run that uses them.
std::atomic<const LEntryHooks*> g_hooks{nullptr};
bool g_scheduledStart = false;
bool g_openTutorial = false;
int32_t g_relatedProgram = 0;
bool g_lockHeld = false;

int32_t DefaultRunProgram() {
  std::fputs("roduvido: the program window is not available in this build\n", stderr);
  return 0;
}

// The helper tools are the base library's helper registry.
int32_t DefaultRunChildTool(const char16_t* name) { return RunHelperMode(name); }

// Gives null when no hooks are set or the member is empty; callers then skip the step or use a
// default.
#define RODUVIDO_HOOK(member) \
  (g_hooks.load() && g_hooks.load()->member ? g_hooks.load()->member : nullptr)

int32_t ArgumentInteger(int32_t index) { return ParseIntegerText(GetArgument(index)); }

// What a role switch did.
enum class LRole { kEnds, kContinues };

struct LRoleSwitch {
  const char16_t* name;
  int32_t minimumArguments;  // argument 0 counted
  bool prefix;
  // The exit code starts at 0, so a role writes it only to report something else.
  LRole (*run)(int32_t* exitCode);
};

LRole Ends() { return LRole::kEnds; }
LRole ContinuesWhen(bool yes) { return yes ? LRole::kContinues : LRole::kEnds; }

// Tried from top to bottom. An entry with too few arguments is passed over as if its name did not
// match: "-exe" needs the program, the switch and a tool name, and without the tool name it counts
// as an unknown switch.
const LRoleSwitch kRoleSwitches[] = {
    {u"-installsched", 0, false, [](int32_t*) { return InstallScheduledTasks(), Ends(); }},
    {u"-surveysched", 0, false, [](int32_t*) { return ContinuesWhen(ShowSurveyPrompt()); }},
    {u"-notifyinstalled", 0, false,
     [](int32_t*) {
       // Done before the split test, so the task goes whether or not a notification is shown.
       DeleteNotifyInstalledTask();
       if (IsSplitTestOn(u"LGXl")) {
         RegisterToastActivator();
         BindWindowsRuntime();
         ShowInstalledToast();
       }
       return Ends();
     }},
    {u"-notifyrequestfeedback", 0, false, [](int32_t*) { return ShowFeedbackNotification(), Ends(); }},
    {u"-notifytutorial", 0, false, [](int32_t*) { return ShowTutorialNotification(), Ends(); }},
    {u"-opentutorial", 0, false,
     [](int32_t*) {
       // Outlives the switch itself: the normal run that follows can read the request until it is
       // cleared.
       g_openTutorial = true;
       return LRole::kContinues;
     }},
    {u"-systemnotifyevent", 0, false,
     [](int32_t*) {
       RegisterToastActivator();
       BindWindowsRuntime();
       RunNotificationEventLoop();
       return Ends();
     }},
    {u"-systemnotifyeventopenapp", 0, false, [](int32_t*) { return LRole::kContinues; }},
    {u"-updatecheck", 0, false,
     [](int32_t*) {
       BindWindowsRuntime();
       return ContinuesWhen(RunScheduledUpdateCheck());
     }},
    {u"-runonstartup", 0, false,
     [](int32_t*) {
       BindWindowsRuntime();
       return ContinuesWhen(RunStartupAutoRunCheck());
     }},
    {u"-exe", 3, false,
     [](int32_t* exitCode) {
       // Any result other than 0 becomes exit code 1, so a tool returning 7 ends the process with
       // 1.
       auto run = RODUVIDO_HOOK(runChildTool);
       *exitCode = (run ? run : DefaultRunChildTool)(GetArgument(2)) != 0 ? 1 : 0;
       return Ends();
     }},
    {u"-elevated", 3, false,
     [](int32_t* exitCode) {
       *exitCode = 1;
       return Ends();
     }},
    {u"-extfind", 0, false, [](int32_t*) { return RunShellExtensionFind(), Ends(); }},
    {u"-extsuite", 0, false, [](int32_t*) { return RunSuiteExtension(), Ends(); }},
    {u"-addfiletyperunspecial", 6, false,
     [](int32_t*) {
       // Index 5 is the highest one read, which is why the entry asks for six arguments.
       AddFileTypeRunSpecial(GetArgument(2), GetArgument(3), GetArgument(4), ArgumentInteger(5));
       return Ends();
     }},
    {u"-addfiletyperunspecialnotdefault", 6, false,
     [](int32_t*) {
       AddFileTypeRunSpecialNotDefault(GetArgument(2), GetArgument(3), GetArgument(4), ArgumentInteger(5));
       return Ends();
     }},
    {u"-addremfiletyperunspecial", 7, false,
     [](int32_t*) {
       // The old entry is removed before the new one is added. Argument 4 serves the removal
       // alone, so the adding call takes its last two values from 5 and 6, one place further than
       // in "-addfiletyperunspecial".
       RemoveFileTypeRunSpecial(GetArgument(2), GetArgument(4));
       AddFileTypeRunSpecial(GetArgument(2), GetArgument(3), GetArgument(5), ArgumentInteger(6));
       return Ends();
     }},
    {u"-addremfiletyperun", 7, false,
     [](int32_t*) {
       AddRemoveFileTypeRun(GetArgument(2), GetArgument(3), GetArgument(4), GetArgument(5), ArgumentInteger(6));
       return Ends();
     }},
    {u"-remfiletyperunspecial", 4, false,
     [](int32_t*) {
       RemoveFileTypeRunSpecial(GetArgument(2), GetArgument(3));
       return Ends();
     }},
    {u"-installrelated", 3, true,
     [](int32_t*) {
       g_relatedProgram = ArgumentInteger(2);
       // Zero installs nothing, but the process still ends with this role.
       if (g_relatedProgram != 0) InstallRelatedProgram(g_relatedProgram);
       return Ends();
     }},
    {u"-suite", 0, false, [](int32_t*) { return ShowSuiteUsage(), Ends(); }},
    {u"-bgtask", 0, false, [](int32_t*) { return RunBackgroundTask(), Ends(); }},
};

// A prefix role accepts any text after its name, so "-installrelated2" matches "-installrelated";
// the others need the exact text, capitals included.
bool Matches(const LRoleSwitch& role, const char16_t* argument) {
  if (!role.prefix) return StrCompareW(argument, role.name) == 0;
  return StrCompareNW(argument, role.name, StrLenW(role.name)) == 0;
}

// Runs the role named by argument 1; true when the process ends with it.
bool RunRoleSwitch(int32_t* exitCode) {
  // The count is tested first, because argument 1 is read without a null test.
  if (GetArgumentCount() < 2 || GetArgument(1)[0] != u'-') return false;
  const char16_t* argument = GetArgument(1);
  for (const LRoleSwitch& role : kRoleSwitches) {
    if (!Matches(role, argument) || GetArgumentCount() < role.minimumArguments) continue;
    if (role.run(exitCode) == LRole::kEnds) return true;
    // A role that goes on to a normal run leaves the rest of the arguments
    // (files to open) in their places; no later switch can match it.
    DropFirstArgument();
    // Set for each role that goes on, the tutorial included; RunMainWindow then leaves out the
    // start-up suggestion.
    g_scheduledStart = true;
    return false;
  }
  return false;  // an unknown switch: a normal run with the switch kept
}

// Three arguments are the least that can hold the program, an uninstall switch and "-quiet".
bool QuietSet() { return GetArgumentCount() >= 3 && HasArgument(u"-quiet"); }

void CloseRunning() {
  if (auto close = RODUVIDO_HOOK(closeRunningInstances)) close();
}

void ReleaseStartupLock() {
  if (!g_lockHeld) return;
  // Cleared before the hook is called, so one acquired lock is released once, however often this
  // function is reached.
  g_lockHeld = false;
  if (auto release = RODUVIDO_HOOK(releaseStartupLock)) release();
}

}  // namespace

void SetEntryHooks(const LEntryHooks* hooks) { g_hooks.store(hooks); }

bool IsScheduledStart() { return g_scheduledStart; }
bool IsOpenTutorialRequested() { return g_openTutorial; }
void ClearOpenTutorialRequest() { g_openTutorial = false; }
int32_t RelatedProgramNumber() { return g_relatedProgram; }

void ResetStartupFlagsForTesting() {
  g_scheduledStart = false;
  g_openTutorial = false;
  g_relatedProgram = 0;
  g_lockHeld = false;
}

// 0 is refused first, so an unknown parent reported as 0 is not taken for a match.
bool IsOwnParentProcess(uint32_t pid) { return pid != 0 && pid == PlatformParentProcessId(); }

int32_t RunProcessEntry() {
  // This thread is the user-interface thread for the whole run.
  UnregisterThreadName();  // a repeated entry (tests) keeps one row
  RegisterThreadName("MAIN");
  SetUiThreadId(PlatformCurrentThreadId());
  // Comes before the first use of settings: the "-installer" branch below already deletes some.
  RegisterSettingsStore();
  SetAllocationFailureHook(RecordAllocationFailure);

  // "-installer" anywhere: the crash checks of the previous run are void.
  bool installer = false;
  if (HasArgument(u"-installer")) {
    for (const char16_t* name :
         {u"VersionCheckAfterCrash", u"LastCrashCheck", u"OSCheck", u"OSCheckWinRelease", u"NewerVersion"}) {
      DeleteSetting(u"Settings", name);
    }
    installer = true;
  }

  int32_t exitCode = 0;
  // A role that ends the process returns before the version check and never touches the start-up
  // lock.
  if (RunRoleSwitch(&exitCode)) return exitCode;

  const char* quiet = std::getenv("LQUIET");
  // The check is left out for "-installer" and when LQUIET holds a non-empty text. When it runs
  // and returns false, the process ends with 0.
  if (!installer && !(quiet && quiet[0]) && !RunStartupVersionCheck()) return 0;

  if (GetArgumentCount() >= 2) {
    if (HasArgument(u"-uninstall")) {
      bool q = QuietSet();
      // Running instances are asked to close before the uninstaller starts; without a hook this
      // step does nothing.
      CloseRunning();
      RunUninstaller(q);
      return 0;
    }
    if (HasArgument(u"-uninstall2")) {
      bool q = QuietSet();
      CloseRunning();
      RunUninstallerSecondStage(q);
      return 0;
    }
    // Unlike the uninstall switches, which count in any place, the two install modes must be
    // argument 1. An "-installer" further back still clears the crash settings and skips the
    // version check, but the program then starts normally.
    if (StrCompareW(GetArgument(1), u"-bootstrap") == 0) {
      CloseRunning();
      return RunInstaller(true);
    }
    if (StrCompareW(GetArgument(1), u"-installer") == 0) {
      CloseRunning();
      BindWindowsRuntime();
      return RunInstaller(false);
    }
  }

  if (!g_lockHeld) {
    auto acquire = RODUVIDO_HOOK(acquireStartupLock);
    // Without a hook the flag stays false, and the later release does nothing.
    g_lockHeld = acquire && acquire(20000);  // without it the start goes on
  }
  auto handOff = RODUVIDO_HOOK(handOffToRunningInstance);
  // Asked while the lock is held, so of two starts at the same moment the second looks only after
  // the first has let go of the lock.
  if (handOff && handOff()) {
    ReleaseStartupLock();
    return 0;
  }
  auto run = RODUVIDO_HOOK(runProgram);
  // The code is kept in a variable so that the lock can be released before returning.
  int32_t code = (run ? run : DefaultRunProgram)();
  ReleaseStartupLock();
  return code;
}
