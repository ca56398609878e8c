// The app tests' own child processes: helper copies ("-exe <role>") for the
// crash roles, and a copy that crashes on a worker thread (ChildMode.h).
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "ChildMode.h"
#include "HelperChildMode.h"
#include "app/Settings.h"
#include "app/diagnostics/CrashHandling.h"
#include "app/diagnostics/DumpRoles.h"
#include "base/Thread.h"
#include "platform/Thread.h"

namespace {

class LCrashingWorker final : public LThread {
 public:
  LCrashingWorker() { SetName("PrQThread"); }
  __attribute__((no_sanitize("address", "undefined"), noinline)) void Run() override {
    *reinterpret_cast<volatile int*>(uintptr_t{8}) = 1;
  }
};

// Installs the crash handling and crashes on a worker named "PrQThread".
int CrashOnWorker(const std::vector<std::string>&) {
  if (!InstallCrashHandling()) return 3;
  static LCrashingWorker worker;
  worker.Start(kThreadPriorityNormal);
  PlatformSleep(kPlatformInfinite);
  return 4;
}

// A call of a pure virtual function, from the base's constructor.
class LBase {
 public:
  LBase() { CallIt(); }
  virtual ~LBase() = default;
  virtual void Pure() = 0;
  __attribute__((noinline)) void CallIt() { Pure(); }
};
class LDerived final : public LBase {
 public:
  void Pure() override {}
};

int CallPureVirtual(const std::vector<std::string>&) {
  if (!InstallCrashHandling()) return 3;
  LDerived derived;
  return 4;
}

int Terminate(const std::vector<std::string>&) {
  if (!InstallCrashHandling()) return 3;
  std::terminate();
}

const TestChildMode kModes[] = {{"crash-on-worker", CrashOnWorker},
                                {"pure-virtual-call", CallPureVirtual},
                                {"terminate", Terminate},
                                {nullptr, nullptr}};

bool RunChildIfAsked() {
  RunHelperModeIfAsked([] {
    RegisterSettingsStore();
    RegisterCrashHelpers();
  });
  RunTestChildModeIfAsked(kModes);
  return true;
}

const bool kChildChecked = RunChildIfAsked();

}  // namespace
