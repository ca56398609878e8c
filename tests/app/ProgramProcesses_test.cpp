// Whole starts as separate processes: a second start hands its arguments to
// the running copy and exits 0, a close request from another process or the
// end of the session ends a run with 0, starts at the same moment are
// serialised by the start-up lock, a lock left by a killed holder is taken,
// and the real executable does the same.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildMode.h"
#include "ScratchFolder.h"
#include "ShortRuntimeFolder.h"
#include "Utf.h"
#include "Xvfb.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/Thread.h"

namespace {

// Generous: CI may be a loaded machine. Only a condition that never comes
// fails on it.
constexpr uint32_t kPatienceMs = 60000;

struct Child {
  PlatformHandle handle = nullptr;
  uint32_t pid = 0;
  ~Child() { Kill(); }
  void Kill() {
    if (!handle) return;
    PlatformTerminateProcess(handle, 137);
    PlatformWaitForHandle(handle, kPlatformInfinite);
    PlatformCloseHandle(handle);
    handle = nullptr;
  }
  // The exit code once it ended within the patience; -1 otherwise.
  int64_t Wait() {
    if (!handle || PlatformWaitForHandle(handle, kPatienceMs) != kPlatformWaitObject0) return -1;
    uint32_t code = 0;
    PlatformGetExitCodeProcess(handle, &code);
    PlatformCloseHandle(handle);
    handle = nullptr;
    return code;
  }
};

class ProgramProcessesTest : public ::testing::Test {
 protected:
  ProgramProcessesTest()
      : config_("XDG_CONFIG_HOME", Made("config")),
        quiet_("LQUIET", "1"),
        record_("RODUVIDO_TEST_RECORD", folder_.Native("record")),
        display_("RODUVIDO_DISPLAY", "offscreen") {}

  std::string Made(const std::string& name) {
    std::string path = folder_.Native(name);
    mkdir(path.c_str(), 0700);
    return path;
  }

  void Start(Child* child, const std::vector<std::string>& arguments, const std::string& program = "") {
    std::vector<std::u16string> wide;
    if (program.empty()) {
      wide = {U16(TestProgramPath()), u"--test-child", u"program"};
    } else {
      wide = {U16(program)};
    }
    for (const auto& a : arguments) wide.push_back(U16(a));
    std::vector<const char16_t*> pointers;
    for (const auto& w : wide) pointers.push_back(w.c_str());
    pointers.push_back(nullptr);
    LPlatformSpawn spawn;
    spawn.arguments = pointers.data();
    spawn.output = kChildStreamNull;
    spawn.error = program.empty() ? kChildStreamInherit : errorFile_;
    child->handle = PlatformSpawnProcess(spawn, &child->pid);
    ASSERT_NE(child->handle, nullptr);
  }

  std::string Record() {
    std::ifstream in(folder_.Native("record"));
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Waits until the record holds the line; false when it never came.
  bool WaitForLine(const std::string& line) {
    uint64_t end = PlatformTickCount64() + kPatienceMs;
    while (PlatformTickCount64() < end) {
      if (("\n" + Record()).find("\n" + line + "\n") != std::string::npos) return true;
      PlatformSleep(20);
    }
    ADD_FAILURE() << "never recorded: " << line << "\nrecord:\n" << Record();
    return false;
  }

  static std::string Id(const Child& child) { return std::to_string(child.pid); }

  ScratchFolder folder_;
  ShortRuntimeFolder runtime_;
  ScopedEnv config_;
  ScopedEnv quiet_;
  ScopedEnv record_;
  ScopedEnv display_;  // the program's loop without a screen
  int errorFile_ = -1;
};

TEST_F(ProgramProcessesTest, ASecondStartHandsItsArgumentsToTheRunningCopy) {
  Child first;
  Start(&first, {"a.kqj"});
  ASSERT_TRUE(WaitForLine(Id(first) + " ready"));
  EXPECT_TRUE(WaitForLine(Id(first) + " files ui=1 a.kqj"));

  Child second;
  Start(&second, {"b.kqj", "with space.kqj"});
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(WaitForLine(Id(first) + " files ui=1 b.kqj|with space.kqj"));
  // No second window: the second start never ran the program.
  EXPECT_EQ(Record().find(Id(second) + " ready"), std::string::npos);

  // A start without arguments brings the running copy forward: the program
  // path alone, nothing to open.
  Child third;
  Start(&third, {});
  EXPECT_EQ(third.Wait(), 0);
  EXPECT_TRUE(WaitForLine(Id(first) + " files ui=1 "));

  // Another process asks it to close (as the installer does): it ends with 0.
  Child closer;
  std::vector<std::u16string> wide = {U16(TestProgramPath()), u"--test-child", u"close-running"};
  const char16_t* arguments[] = {wide[0].c_str(), wide[1].c_str(), wide[2].c_str(), nullptr};
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  closer.handle = PlatformSpawnProcess(spawn, &closer.pid);
  ASSERT_NE(closer.handle, nullptr);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_TRUE(WaitForLine(Id(first) + " exit 0"));
  EXPECT_EQ(closer.Wait(), 0);
}

TEST_F(ProgramProcessesTest, StartsAtTheSameMomentAreSerialised) {
  Child one;
  Child two;
  Start(&one, {"one.kqj"});
  Start(&two, {"two.kqj"});
  // One of them hands over and ends; the other runs on with both lists.
  PlatformHandle both[2] = {one.handle, two.handle};
  uint32_t ended = PlatformWaitForHandles(both, 2, kPatienceMs);
  ASSERT_LT(ended, 2u);
  Child& gone = ended == 0 ? one : two;
  Child& running = ended == 0 ? two : one;
  EXPECT_EQ(gone.Wait(), 0);
  EXPECT_TRUE(WaitForLine(Id(running) + " files ui=1 one.kqj"));
  EXPECT_TRUE(WaitForLine(Id(running) + " files ui=1 two.kqj"));
  EXPECT_EQ(Record().find(Id(gone) + " ready"), std::string::npos);
  kill(static_cast<pid_t>(running.pid), SIGHUP);
  EXPECT_EQ(running.Wait(), 0);
}

TEST_F(ProgramProcessesTest, ALockLeftByAKilledHolderIsTaken) {
  Child holder;
  std::vector<std::u16string> wide = {U16(TestProgramPath()), u"--test-child", u"hold-startup-lock"};
  const char16_t* arguments[] = {wide[0].c_str(), wide[1].c_str(), wide[2].c_str(), nullptr};
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  holder.handle = PlatformSpawnProcess(spawn, &holder.pid);
  ASSERT_NE(holder.handle, nullptr);
  ASSERT_TRUE(WaitForLine(Id(holder) + " held"));
  holder.Kill();

  // The taker would wait ten minutes for a lock still held.
  Child taker;
  std::vector<std::u16string> takerWide = {U16(TestProgramPath()), u"--test-child", u"take-startup-lock"};
  const char16_t* takerArguments[] = {takerWide[0].c_str(), takerWide[1].c_str(), takerWide[2].c_str(), nullptr};
  spawn.arguments = takerArguments;
  taker.handle = PlatformSpawnProcess(spawn, &taker.pid);
  ASSERT_NE(taker.handle, nullptr);
  EXPECT_EQ(taker.Wait(), 0);
}

// The executable the README's run command starts: it runs without a
// display, hands a second start over, treats an unknown switch as a file to
// open, and ends with 0 at the end of the session.
TEST_F(ProgramProcessesTest, TheProgramRunsAndAnswersMisuseAsARun) {
  std::string program = TestProgramPath();
  program = program.substr(0, program.rfind('/')) + "/../../main/roduvido";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no executable at " << program;
  std::string errors = folder_.Native("errors");
  errorFile_ = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(errorFile_, 0);

  Child first;
  Start(&first, {}, program);
  // Up once its instance window listens.
  std::string socket = runtime_.Native() + "/roduvido/VUVOrodadud_InstanceWindow%2ERoduvido.sock";
  uint64_t end = PlatformTickCount64() + kPatienceMs;
  while (access(socket.c_str(), F_OK) != 0 && PlatformTickCount64() < end) PlatformSleep(20);
  ASSERT_EQ(access(socket.c_str(), F_OK), 0);

  Child second;
  Start(&second, {"--help"}, program);
  EXPECT_EQ(second.Wait(), 0);
  // The switch reached the running copy as a file to open.
  std::string expected = "opening files is not available in this build: --help";
  end = PlatformTickCount64() + kPatienceMs;
  auto errorText = [&] {
    std::ifstream in(errors);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  while (errorText().find(expected) == std::string::npos && PlatformTickCount64() < end) PlatformSleep(20);
  EXPECT_NE(errorText().find(expected), std::string::npos) << errorText();

  kill(static_cast<pid_t>(first.pid), SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
  close(errorFile_);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The values file of the settings section, found below the config folder.
std::string SectionValues(const std::string& config, const std::string& section) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(config, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->path().filename() == ".values" && it->path().parent_path().filename() == section) {
      return ReadAll(it->path().string());
    }
  }
  return "";
}

// On a desktop: the main window comes up under its caption, Alt+F4 from the
// server ends the run with 0 and the placement is kept; without a display
// a normal start says so in one line and ends with 1.
TEST_F(ProgramProcessesTest, OnADisplayTheMainWindowShowsAndAltF4EndsTheRunKeepingThePlacement) {
  std::string program = TestProgramPath();
  program = program.substr(0, program.rfind('/')) + "/../../main/roduvido";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no executable at " << program;
  std::string errors = folder_.Native("errors");
  errorFile_ = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(errorFile_, 0);

  {
    ScopedEnv real("RODUVIDO_DISPLAY", "");
    ScopedEnv none("DISPLAY", ":987");
    Child blind;
    uint64_t started = PlatformTickCount64();
    Start(&blind, {}, program);
    EXPECT_EQ(blind.Wait(), 1);
    // It does not wait for a display that never comes (the bound leaves
    // room for a slow start on a busy machine).
    EXPECT_LT(PlatformTickCount64() - started, 60000u);
    std::string said = ReadAll(errors);
    EXPECT_NE(said.find("\":987\""), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }

  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start());
  ScopedEnv real("RODUVIDO_DISPLAY", "");
  ScopedEnv display("DISPLAY", server.Name());
  Child first;
  Start(&first, {}, program);
  // Found once shown, given the keyboard, and Alt+F4 closes it.
  EXPECT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool({"timeout", "40", "xdotool", "search", "--sync", "--onlyvisible",
                                                      "--name", "Roduvido by QVX Software", "windowfocus", "--sync",
                                                      "%1", "key", "alt+F4"})),
            0);
  EXPECT_EQ(first.Wait(), 0) << ReadAll(errors);
  std::string values = SectionValues(folder_.Native("config"), "MainWindow");
  for (const char* name : {"X", "Y", "Width", "Height", "Maximized"}) {
    EXPECT_NE(values.find(std::string(" ") + name + "\t"), std::string::npos) << name << " in\n" << values;
  }
  close(errorFile_);
}

// Runs an X tool to its end; its standard output, or "" when it failed.
std::string ToolOutput(const std::vector<std::string>& arguments, const std::string& scratch) {
  if (xvfb_test::WaitTool(xvfb_test::SpawnTool(arguments, scratch)) != 0) return "";
  return ReadAll(scratch);
}

struct LGeometry {
  int x = -1, y = -1, width = 0, height = 0;
};

// xdotool getwindowgeometry's "Position: X,Y" and "Geometry: WxH".
LGeometry GeometryOf(const std::string& window, const std::string& scratch) {
  LGeometry g;
  std::string text = ToolOutput({"xdotool", "getwindowgeometry", window}, scratch);
  size_t at = text.find("Position: ");
  if (at != std::string::npos) std::sscanf(text.c_str() + at, "Position: %d,%d", &g.x, &g.y);
  at = text.find("Geometry: ");
  if (at != std::string::npos) std::sscanf(text.c_str() + at, "Geometry: %dx%d", &g.width, &g.height);
  return g;
}

// Waits until the condition holds; false when it never did.
template <typename Condition>
bool Within(Condition condition) {
  const uint64_t end = PlatformTickCount64() + kPatienceMs;
  while (!condition()) {
    if (PlatformTickCount64() > end) return false;
    PlatformSleep(20);
  }
  return true;
}

// The frame's close button: the rightmost caption button, inside the
// sizing border when the window is not maximised.
void ClickClose(const LGeometry& g, bool maximised, const std::string& scratch) {
  const int side = maximised ? 0 : 8;
  const std::string x = std::to_string(g.x + g.width - side - 14);
  const std::string y = std::to_string(g.y + side + 11);
  ToolOutput({"xdotool", "mousemove", "--sync", x, y, "click", "1"}, scratch);
}

// On a desktop: a click on the frame's close button ends the run with 0
// keeping the placement, the next start opens where it was, and a second
// start while it runs brings its window to the front.
TEST_F(ProgramProcessesTest, OnADisplayTheCloseButtonKeepsThePlacementAndASecondStartRaisesTheWindow) {
  std::string program = TestProgramPath();
  program = program.substr(0, program.rfind('/')) + "/../../main/roduvido";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no executable at " << program;
  std::string errors = folder_.Native("errors");
  errorFile_ = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(errorFile_, 0);
  const std::string scratch = folder_.Native("tool-output");
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start());
  ScopedEnv real("RODUVIDO_DISPLAY", "");
  ScopedEnv display("DISPLAY", server.Name());
  const std::vector<std::string> find = {"timeout", "40", "xdotool", "search", "--sync", "--onlyvisible",
                                         "--name", "Roduvido by QVX Software"};

  // The first run opens maximised; its maximise button restores it.
  Child first;
  Start(&first, {}, program);
  std::string window = ToolOutput(find, scratch);
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());
  LGeometry full = GeometryOf(window, scratch);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.width, 1280) << "maximised, no border shows at the screen's edges";
  ToolOutput({"xdotool", "mousemove", "--sync", std::to_string(full.width - 28 - 14), "11", "click", "1"}, scratch);
  ASSERT_TRUE(Within([&] { return GeometryOf(window, scratch).width < 1280; }));
  const LGeometry normal = GeometryOf(window, scratch);
  ClickClose(normal, false, scratch);
  EXPECT_EQ(first.Wait(), 0);
  std::string values = SectionValues(folder_.Native("config"), "MainWindow");
  EXPECT_NE(values.find(" Maximized\t0"), std::string::npos) << values;
  EXPECT_NE(values.find(" X\t" + std::to_string(normal.x) + "\n"), std::string::npos) << values;
  EXPECT_NE(values.find(" Width\t" + std::to_string(normal.width) + "\n"), std::string::npos) << values;

  // The next start opens where the last one closed.
  Child again;
  Start(&again, {}, program);
  window = ToolOutput(find, scratch);
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());
  const LGeometry restored = GeometryOf(window, scratch);
  EXPECT_EQ(restored.x, normal.x);
  EXPECT_EQ(restored.y, normal.y);
  EXPECT_EQ(restored.width, normal.width);
  EXPECT_EQ(restored.height, normal.height);

  // Another program takes the keyboard; a second start hands over, exits,
  // and the first window has the keyboard again.
  pid_t clock = xvfb_test::SpawnTool({"xlogo", "-geometry", "200x200+300+300"}, "", -1, true);
  ASSERT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool({"timeout", "40", "xdotool", "search", "--sync", "--onlyvisible",
                                                      "--class", "xlogo", "windowfocus", "--sync", "%1"})),
            0);
  EXPECT_NE(ToolOutput({"xdotool", "getwindowfocus"}, scratch).find(window), 0u);
  Child second;
  Start(&second, {}, program);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(Within([&] { return ToolOutput({"xdotool", "getwindowfocus"}, scratch) == window + "\n"; }))
      << ToolOutput({"xdotool", "getwindowfocus"}, scratch);
  kill(clock, SIGTERM);
  xvfb_test::WaitTool(clock);
  ClickClose(restored, false, scratch);
  EXPECT_EQ(again.Wait(), 0);
  close(errorFile_);
}

}  // namespace
