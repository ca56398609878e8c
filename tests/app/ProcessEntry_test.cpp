// The process entry: which role a command line picks, the flags it sets, the
// arguments it leaves and the exit code.
#include "app/ProcessEntry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "app/Arguments.h"
#include "app/InstallServices.h"
#include "app/Settings.h"
#include "app/SplitTests.h"
#include "base/system/CommandLineArgs.h"

namespace {

std::string g_log;

void Log(const std::string& what) {
  if (!g_log.empty()) g_log += " ";
  g_log += what;
}

// Makes a null argument visible in the log and distinct from an empty one.
std::string Text(const char16_t* text) { return text ? U8(text) : "<null>"; }

bool g_runAfterRole = true;
bool g_versionCheckPasses = true;

const LInstallServices kInstall = {
    [] { Log("installsched"); },
    [] { return Log("survey"), g_runAfterRole; },
    [] { Log("deletenotifytask"); },
    [] { Log("activator"); },
    [] { Log("runtime"); },
    [] { Log("toast"); },
    [] { Log("eventloop"); },
    [] { Log("feedback"); },
    [] { Log("tutorialnote"); },
    [] { return Log("updatecheck"), g_runAfterRole; },
    [] { return Log("autorun"), g_runAfterRole; },
    [] { Log("extfind"); },
    [] { Log("extsuite"); },
    [](const char16_t* a, const char16_t* b, const char16_t* c, int32_t n) {
      Log("addspecial(" + Text(a) + "," + Text(b) + "," + Text(c) + "," + std::to_string(n) + ")");
    },
    [](const char16_t* a, const char16_t* b, const char16_t* c, int32_t n) {
      Log("addnotdefault(" + Text(a) + "," + Text(b) + "," + Text(c) + "," + std::to_string(n) + ")");
    },
    [](const char16_t* a, const char16_t* b) { Log("remspecial(" + Text(a) + "," + Text(b) + ")"); },
    [](const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d, int32_t n) {
      Log("addrem(" + Text(a) + "," + Text(b) + "," + Text(c) + "," + Text(d) + "," + std::to_string(n) + ")");
    },
    [](int32_t n) { Log("related(" + std::to_string(n) + ")"); },
    [] { Log("suite"); },
    [] { return Log("check"), g_versionCheckPasses; },
    [](bool quiet) { Log(quiet ? "uninstall(quiet)" : "uninstall"); },
    [](bool quiet) { Log(quiet ? "uninstall2(quiet)" : "uninstall2"); },
    [](bool bootstrap) { return Log(bootstrap ? "installer(bootstrap)" : "installer"), 7; },
};

bool g_instanceRuns = false;

// The lock is always granted and the run always returns 0. The tool hook returns 0 only for
// "Good"; its 2 for other names lets the table show that a failing tool ends the process with 1.
const LEntryHooks kHooks = {
    [](uint32_t budget) { return Log("lock(" + std::to_string(budget) + ")"), true; },
    [] { Log("unlock"); },
    [] { return Log("find"), g_instanceRuns; },
    [] { Log("close"); },
    [] { return Log("run"), 0; },
    [](const char16_t* name) { return Log("tool(" + Text(name) + ")"), Text(name) == "Good" ? 0 : 2; },
};

class ProcessEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInstallServices(&kInstall);
    SetEntryHooks(&kHooks);
    // These flags outlive a run, so without the reset an earlier test's scheduled start would show
    // up in the next one.
    ResetStartupFlagsForTesting();
    unsetenv("LQUIET");
    g_log.clear();
    g_runAfterRole = true;
    g_versionCheckPasses = true;
    g_instanceRuns = false;
  }
  void TearDown() override {
    // The tables and arguments are process-wide, so they are taken out again for whatever test
    // runs next.
    SetInstallServices(nullptr);
    SetEntryHooks(nullptr);
    SetProcessArguments(0, nullptr);
    unsetenv("LQUIET");
  }

  // Puts a program path in front as argument 0, so the given arguments count from 1. The start-up
  // flags are not reset here; a test that runs several command lines and checks those flags has to
  // do that itself.
  int32_t Run(const std::vector<std::string>& arguments) {
    std::vector<std::u16string> wide{u"/usr/bin/roduvido"};
    for (const std::string& a : arguments) wide.push_back(U16(a));
    std::vector<const char16_t*> pointers;
    for (const std::u16string& w : wide) pointers.push_back(w.c_str());
    // The strings and pointers end with this function, yet Remaining reads the arguments after it
    // returned, so the tests depend on SetProcessArguments keeping its own copy.
    SetProcessArguments(static_cast<int32_t>(pointers.size()), pointers.data());
    g_log.clear();
    return RunProcessEntry();
  }

  // Joins with spaces, so an argument that contains one looks like two; check GetArgumentCount as
  // well where that matters.
  static std::string Remaining() {
    std::string text;
    for (int32_t i = 1; i < GetArgumentCount(); ++i) text += (i > 1 ? " " : "") + U8(GetArgument(i));
    return text;
  }

  ScopedKeyStore store_;
};

// The log of an ordinary start: the start-up check, the lock with its budget, the search for a
// running instance, the program itself, then the release of the lock.
const char kNormalRun[] = "check lock(20000) find run unlock";

// Each row gives a command line, the expected log, the exit code, whether the start counts as
// scheduled, and the arguments left over. The number arguments show the parsing: "12x" arrives as
// 12, "z" as 0 and "-3" as -3. A switch with too few arguments picks no role, so
// "-addfiletyperunspecial a b c" ends in a normal run.
TEST_F(ProcessEntry, CommandLineTable) {
  struct Case {
    std::vector<std::string> arguments;
    std::string log;
    int32_t exitCode;
    bool scheduled;
    std::string remaining;
  } cases[] = {
      {{}, kNormalRun, 0, false, ""},
      {{"movie.kqj"}, kNormalRun, 0, false, "movie.kqj"},
      {{"-frobnicate", "a.mp4"}, kNormalRun, 0, false, "-frobnicate a.mp4"},
      {{"-installsched"}, "installsched", 0, false, "-installsched"},
      {{"-surveysched", "x.kqj"}, std::string("survey ") + kNormalRun, 0, true, "x.kqj"},
      {{"-notifyrequestfeedback"}, "feedback", 0, false, "-notifyrequestfeedback"},
      {{"-notifytutorial"}, "tutorialnote", 0, false, "-notifytutorial"},
      {{"-systemnotifyevent"}, "activator runtime eventloop", 0, false, "-systemnotifyevent"},
      {{"-systemnotifyeventopenapp"}, kNormalRun, 0, true, ""},
      {{"-updatecheck"}, std::string("runtime updatecheck ") + kNormalRun, 0, true, ""},
      {{"-runonstartup"}, std::string("runtime autorun ") + kNormalRun, 0, true, ""},
      {{"-exe", "Good"}, "tool(Good)", 0, false, "-exe Good"},
      {{"-exe", "Bad"}, "tool(Bad)", 1, false, "-exe Bad"},
      {{"-exe"}, kNormalRun, 0, false, "-exe"},  // too few arguments: not a role
      {{"-elevated", "x"}, "", 1, false, "-elevated x"},
      {{"-elevated"}, kNormalRun, 0, false, "-elevated"},
      {{"-extfind"}, "extfind", 0, false, "-extfind"},
      {{"-extsuite"}, "extsuite", 0, false, "-extsuite"},
      {{"-suite"}, "suite", 0, false, "-suite"},
      {{"-addfiletyperunspecial", "a", "b", "c", "12x"}, "addspecial(a,b,c,12)", 0, false, ""},
      {{"-addfiletyperunspecial", "a", "b", "c"}, kNormalRun, 0, false, ""},
      {{"-addfiletyperunspecialnotdefault", "a", "b", "c", "z"}, "addnotdefault(a,b,c,0)", 0, false, ""},
      {{"-addremfiletyperunspecial", "a", "b", "c", "d", "5"}, "remspecial(a,c) addspecial(a,b,d,5)", 0, false, ""},
      {{"-addremfiletyperun", "a", "b", "c", "d", "-3"}, "addrem(a,b,c,d,-3)", 0, false, ""},
      {{"-remfiletyperunspecial", "a", "b"}, "remspecial(a,b)", 0, false, ""},
      {{"-installrelated", "4"}, "related(4)", 0, false, ""},
      {{"-installrelatedXYZ", "0"}, "", 0, false, ""},
      {{"-uninstall"}, "check close uninstall", 0, false, ""},
      {{"x", "-uninstall", "-quiet"}, "check close uninstall(quiet)", 0, false, ""},
      {{"-uninstall2", "-quiet"}, "check close uninstall2(quiet)", 0, false, ""},
      {{"-bootstrap"}, "check close installer(bootstrap)", 7, false, ""},
      {{"-installer"}, "close runtime installer", 7, false, ""},
      // Anywhere else the switch only clears the crash checks and skips the
      // start-up check, then the program runs.
      {{"a.kqj", "-installer"}, "lock(20000) find run unlock", 0, false, ""},
      {{"-Installsched"}, kNormalRun, 0, false, "-Installsched"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.arguments) line += a + " ";
    // Without this, the scheduled flag set by a row such as "-surveysched" would still be set in
    // the rows after it.
    ResetStartupFlagsForTesting();
    EXPECT_EQ(Run(c.arguments), c.exitCode) << line;
    EXPECT_EQ(g_log, c.log) << line;
    EXPECT_EQ(IsScheduledStart(), c.scheduled) << line;
    // An empty last column leaves the remaining arguments of that row unchecked.
    if (!c.remaining.empty()) EXPECT_EQ(Remaining(), c.remaining) << line;
  }
}

TEST_F(ProcessEntry, RolesThatDeclineEndTheProcess) {
  // With a declining role the log stops at the role's own word: neither the start-up check nor the
  // lock is reached, and the exit code is still 0.
  g_runAfterRole = false;
  EXPECT_EQ(Run({"-surveysched"}), 0);
  EXPECT_EQ(g_log, "survey");
  EXPECT_EQ(Run({"-updatecheck"}), 0);
  EXPECT_EQ(g_log, "runtime updatecheck");
  // A plain file argument picks no role, so here it is the failed check that ends the process,
  // before the lock is asked for.
  g_versionCheckPasses = false;
  EXPECT_EQ(Run({"file.mp4"}), 0);
  EXPECT_EQ(g_log, "check");
}

TEST_F(ProcessEntry, InstallerAnywhereClearsTheCrashChecks) {
  const char16_t* names[] = {u"VersionCheckAfterCrash", u"LastCrashCheck", u"OSCheck", u"OSCheckWinRelease",
                             u"NewerVersion"};
  for (const char16_t* name : names) WriteSettingString(u"Settings", name, u"1");
  // A control value: it has to survive, which shows that the named values are removed and not the
  // whole section.
  WriteSettingString(u"Settings", u"Other", u"1");
  g_versionCheckPasses = false;  // skipped, so the run goes on
  EXPECT_EQ(Run({"clip.mp4", "-installer"}), 0);
  EXPECT_EQ(g_log, "lock(20000) find run unlock");
  for (const char16_t* name : names) EXPECT_FALSE(SettingExists(u"Settings", name)) << U8(name);
  EXPECT_TRUE(SettingExists(u"Settings", u"Other"));
}

TEST_F(ProcessEntry, QuietEnvironmentSkipsTheStartupCheck) {
  setenv("LQUIET", "", 1);
  Run({});
  EXPECT_EQ(g_log, kNormalRun);  // empty counts as not set
  setenv("LQUIET", "1", 1);
  Run({});
  EXPECT_EQ(g_log, "lock(20000) find run unlock");
}

TEST_F(ProcessEntry, OpenTutorialKeepsTheFileToOpen) {
  EXPECT_EQ(Run({"-opentutorial", "/home/u/a b.kqj"}), 0);
  EXPECT_TRUE(IsOpenTutorialRequested());
  EXPECT_TRUE(IsScheduledStart());
  // The count of 2, program and file, shows that the switch was dropped and that the path with a
  // space is still one argument. Index 2 is then past the end and gives null.
  EXPECT_EQ(GetArgumentCount(), 2);
  EXPECT_EQ(Remaining(), "/home/u/a b.kqj");
  EXPECT_EQ(GetArgument(2), nullptr);
}

TEST_F(ProcessEntry, ContinuingRoleIsNotFollowedByAnotherSwitch) {
  // After "-opentutorial" is dropped, "-bgtask" is argument 1 but no further
  // role runs: the program opens with it as an argument.
  EXPECT_EQ(Run({"-opentutorial", "-bgtask", "delcache"}), 0);
  EXPECT_EQ(g_log, kNormalRun);
  EXPECT_EQ(Remaining(), "-bgtask delcache");
}

TEST_F(ProcessEntry, RunningInstanceTakesTheArguments) {
  g_instanceRuns = true;
  EXPECT_EQ(Run({"a.mp4"}), 0);
  // No "run" appears, and the lock is released on this path too.
  EXPECT_EQ(g_log, "check lock(20000) find unlock");
}

TEST_F(ProcessEntry, NotifyInstalledShowsTheToastOnlyWithItsSwitch) {
  // The two values differ only in their last letter: with "LGXl" the toast and its preparations
  // run, with "LGXx" only the notify task is deleted.
  WriteSettingString(u"Software", u"SVar", u"LGXl");
  Run({"-notifyinstalled"});
  EXPECT_EQ(g_log, "deletenotifytask activator runtime toast");
  WriteSettingString(u"Software", u"SVar", u"LGXx");
  Run({"-notifyinstalled"});
  EXPECT_EQ(g_log, "deletenotifytask");
}

TEST_F(ProcessEntry, BackgroundTaskDeletesOnlyTheCacheFolder) {
  ScratchFolder data;
  std::string cache = data.Native() + "/RoduvidoCache";
  std::string outside = data.Native() + "/keep";
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  // The setting names the parent folder; the task removes the RoduvidoCache folder below it, so
  // "keep" beside it must survive.
  WriteSettingString(u"Settings", u"DefaultCacheFolder", U16(data.Native()).c_str());
  ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((cache + "/sub").c_str(), 0700), 0);
  // A file in a subfolder makes the deletion recursive, since a folder that is not empty cannot
  // simply be removed.
  FILE* f = fopen((cache + "/sub/frame.cache").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_EQ(symlink(outside.c_str(), (cache + "/link").c_str()), 0);

  EXPECT_EQ(Run({"-bgtask", "other"}), 0);
  EXPECT_EQ(access(cache.c_str(), F_OK), 0);
  EXPECT_EQ(Run({"-bgtask", "DelCache"}), 0);
  // The empty log shows that this role ends without the start-up check, the lock or a run.
  EXPECT_EQ(g_log, "");
  EXPECT_NE(access(cache.c_str(), F_OK), 0);
  EXPECT_EQ(access(outside.c_str(), F_OK), 0);  // a link inside was not followed
}

TEST_F(ProcessEntry, ArgumentValues) {
  SetProcessArguments(0, nullptr);
  // A value is whatever argument follows the switch, even another switch, so "-Out" yields
  // "-lang". "-lang" stands here twice, and the first one counts, giving "de".
  const char16_t* args[] = {u"prog", u"-lang", u"de", u"-Out", u"-lang"};
  SetProcessArguments(5, args);
  char16_t value[260];
  GetArgumentValue(u"-lang", value);
  EXPECT_EQ(std::u16string(value), u"de");
  GetArgumentValue(u"-Out", value);
  EXPECT_EQ(std::u16string(value), u"-lang");
  GetArgumentValue(u"-out", value);  // letter case counts
  EXPECT_EQ(std::u16string(value), u"");
  const char16_t* last[] = {u"prog", u"x", u"-quiet"};
  SetProcessArguments(3, last);
  // A switch in last place has nothing after it; the buffer is then set to an empty string, while
  // HasArgument still finds the switch.
  GetArgumentValue(u"-quiet", value);
  EXPECT_EQ(std::u16string(value), u"");
  EXPECT_TRUE(HasArgument(u"-quiet"));
  EXPECT_FALSE(HasArgument(u"prog"));  // argument 0 is the program
}

TEST_F(ProcessEntry, WithoutTheInstallerTheRolesAreNotAvailable) {
  // With no table installed both roles print a message, but the exit codes differ: 1 for the
  // installer, 0 for the scheduled tasks.
  SetInstallServices(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"-installer"}), 1);
  EXPECT_EQ(Run({"-installsched"}), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the installer is not available"), std::string::npos) << err;
  EXPECT_NE(err.find("scheduled tasks is not available"), std::string::npos) << err;
}

TEST_F(ProcessEntry, OnlyTheParentProcessIsAccepted) {
  EXPECT_TRUE(IsOwnParentProcess(static_cast<uint32_t>(getppid())));
  // The process's own id and 0 are both refused, so only the real parent's id passes.
  EXPECT_FALSE(IsOwnParentProcess(static_cast<uint32_t>(getpid())));
  EXPECT_FALSE(IsOwnParentProcess(0));
}

}  // namespace
