// The app tests' own child processes (see ChildMode.h): a whole program start
// over the process entry with a recording main window, holders and takers of
// the start-up lock, and the crashes of the diagnostics tests.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChildMode.h"
#include "DiagnosticsChildren.h"
#include "Utf.h"
#include "app/AppWindow.h"
#include "app/InstanceHandOff.h"
#include "app/ProcessEntry.h"
#include "app/ProgramEntryHooks.h"
#include "app/ProgramServices.h"
#include "app/StartupLock.h"
#include "base/system/CommandLineArgs.h"
#include "base/threads/ThreadTable.h"
#include "platform/Thread.h"

namespace {

// Appends one line to $RODUVIDO_TEST_RECORD (one write, so lines of
// several processes never mix).
void Record(const std::string& line) {
  const char* path = std::getenv("RODUVIDO_TEST_RECORD");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text = line + "\n";
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;
  close(fd);
}

std::string Pid() { return std::to_string(getpid()); }

// Writes "<pid> files ui=<1 when on the interface thread> <arg>|<arg>..."
// for each command line, and "<pid> ready" once up.
class RecordingMainWindow final : public LAppWindow {
 public:
  void OnFirstShow() override { Record(Pid() + " ready"); }
  void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) override {
    bool ui = PlatformCurrentThreadId() == UiThreadId() && UiThreadId() == static_cast<uint32_t>(getpid());
    std::string line = Pid() + " files ui=" + (ui ? "1" : "0") + " ";
    for (int32_t i = 1; i < count; ++i) line += (i > 1 ? "|" : "") + U8(arguments[i]);
    Record(line);
  }
};

const LProgramServices kServices = [] {
  LProgramServices services = {};
  services.createMainWindow = []() -> LAppWindow* { return new RecordingMainWindow; };
  services.destroyMainWindow = [](LAppWindow* window) { delete window; };
  return services;
}();

int RunProgramStart(const std::vector<std::string>& arguments) {
  std::vector<std::u16string> wide = {u"roduvido"};
  for (const auto& a : arguments) wide.push_back(U16(a));
  std::vector<const char16_t*> pointers;
  for (const auto& w : wide) pointers.push_back(w.c_str());
  SetProcessArguments(static_cast<int32_t>(pointers.size()), pointers.data());
  RegisterProgramEntryHooks();
  SetProgramServices(&kServices);
  int code = RunProcessEntry();
  Record(Pid() + " exit " + std::to_string(code));
  return code;
}

int HoldStartupLock(const std::vector<std::string>&) {
  if (!AcquireStartupLock(0)) return 3;
  Record(Pid() + " held");
  for (;;) pause();
}

int CloseRunning(const std::vector<std::string>&) {
  CloseRunningInstances();
  return 0;
}

int TakeStartupLock(const std::vector<std::string>&) { return AcquireStartupLock(600000) ? 0 : 1; }

const TestChildMode kModes[] = {
    {"program", RunProgramStart},
    {"hold-startup-lock", HoldStartupLock},
    {"take-startup-lock", TakeStartupLock},
    {"close-running", CloseRunning},
    {"crash-on-worker", CrashOnWorker},
    {"pure-virtual-call", CallPureVirtual},
    {"terminate", Terminate},
    {nullptr, nullptr},
};

const bool kChildModeChecked = (RunTestChildModeIfAsked(kModes), true);

}  // namespace
