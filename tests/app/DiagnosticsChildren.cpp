// The app tests' helper copies ("-exe <role>") for the crash roles, and the
// child modes of the diagnostics tests (DiagnosticsChildren.h).
#include "DiagnosticsChildren.h"

#include <exception>

#include "HelperChildMode.h"
#include "app/Settings.h"
#include "app/diagnostics/CrashHandling.h"
#include "app/diagnostics/DumpRoles.h"
#include "base/threads/Thread.h"
#include "platform/Thread.h"

namespace {

class LCrashingWorker final : public LThread {
 public:
  LCrashingWorker() { SetName("PrQThread"); }
  __attribute__((no_sanitize("address", "undefined"), noinline)) void Run() override {
    *reinterpret_cast<volatile int*>(uintptr_t{8}) = 1;
  }
};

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

const bool kHelperChecked = (RunHelperModeIfAsked([] {
                               RegisterSettingsStore();
                               RegisterCrashHelpers();
                             }),
                             true);

}  // namespace

int CrashOnWorker(const std::vector<std::string>&) {
  if (!InstallCrashHandling()) return 3;
  static LCrashingWorker worker;
  worker.Start(kThreadPriorityNormal);
  PlatformSleep(kPlatformInfinite);
  return 4;
}

int CallPureVirtual(const std::vector<std::string>&) {
  if (!InstallCrashHandling()) return 3;
  LDerived derived;
  return 4;
}

int Terminate(const std::vector<std::string>&) {
  if (!InstallCrashHandling()) return 3;
  std::terminate();
}
