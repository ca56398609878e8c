/*
 * Forwards installer, notification and file type roles to a registered table of functions. Each
 * call loads the table anew and tests the member it needs, so a table may be filled in part.
 * Without the function most roles print a line to stderr and return a fixed fallback where a
 * result is due, while a few stay silent. The computer name hash at the end does not use the
 * table.
 */
#include "app/InstallServices.h"

#include <atomic>
#include <cstdio>

#include "platform/ComputerName.h"

namespace {

// Only the pointer is kept, so the table must stay valid while registered.
std::atomic<const LInstallServices*> g_services{nullptr};

const LInstallServices* Services() { return g_services.load(); }

void NotAvailable(const char* what) {
  std::fprintf(stderr, "roduvido: %s is not available in this build\n", what);
}

}  // namespace

void SetInstallServices(const LInstallServices* services) { g_services.store(services); }

// Returns from the enclosing function when the member is set; what follows the macro runs only
// without it. C++ allows returning a void call from a void function, so one form serves both
// kinds. It declares s, so use it once in a scope.
#define RODUVIDO_ROLE(member, what, ...)      \
  const LInstallServices* s = Services();     \
  if (s && s->member) return s->member(__VA_ARGS__); \
  NotAvailable(what)

void InstallScheduledTasks() { RODUVIDO_ROLE(installScheduledTasks, "installing the scheduled tasks"); }

bool ShowSurveyPrompt() {
  RODUVIDO_ROLE(showSurveyPrompt, "the survey");
  return false;
}

void DeleteNotifyInstalledTask() { RODUVIDO_ROLE(deleteNotifyInstalledTask, "the scheduled notification task"); }

// Does nothing, without a message, when the function is missing; BindWindowsRuntime does the same.
void RegisterToastActivator() {
  const LInstallServices* s = Services();
  if (s && s->registerToastActivator) s->registerToastActivator();
}

void BindWindowsRuntime() {
  const LInstallServices* s = Services();
  if (s && s->bindWindowsRuntime) s->bindWindowsRuntime();
}

void ShowInstalledToast() { RODUVIDO_ROLE(showInstalledToast, "the installed notification"); }
void RunNotificationEventLoop() { RODUVIDO_ROLE(runNotificationEventLoop, "the notification handler"); }
void ShowFeedbackNotification() { RODUVIDO_ROLE(showFeedbackNotification, "the feedback notification"); }
void ShowTutorialNotification() { RODUVIDO_ROLE(showTutorialNotification, "the tutorial notification"); }

bool RunScheduledUpdateCheck() {
  RODUVIDO_ROLE(runScheduledUpdateCheck, "the update check");
  return false;
}

bool RunStartupAutoRunCheck() {
  RODUVIDO_ROLE(runStartupAutoRunCheck, "the start-up check");
  return false;
}

void RunShellExtensionFind() { RODUVIDO_ROLE(runShellExtensionFind, "the shell extension"); }
void RunSuiteExtension() { RODUVIDO_ROLE(runSuiteExtension, "the suite extension"); }

void AddFileTypeRunSpecial(const char16_t* a, const char16_t* b, const char16_t* c, int32_t n) {
  RODUVIDO_ROLE(addFileTypeRunSpecial, "file type registration", a, b, c, n);
}

void AddFileTypeRunSpecialNotDefault(const char16_t* a, const char16_t* b, const char16_t* c, int32_t n) {
  RODUVIDO_ROLE(addFileTypeRunSpecialNotDefault, "file type registration", a, b, c, n);
}

void RemoveFileTypeRunSpecial(const char16_t* a, const char16_t* b) {
  RODUVIDO_ROLE(removeFileTypeRunSpecial, "file type registration", a, b);
}

void AddRemoveFileTypeRun(const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d, int32_t n) {
  RODUVIDO_ROLE(addRemoveFileTypeRun, "file type registration", a, b, c, d, n);
}

void InstallRelatedProgram(int32_t number) { RODUVIDO_ROLE(installRelatedProgram, "installing related programs", number); }
void ShowSuiteUsage() { RODUVIDO_ROLE(showSuiteUsage, "the suite"); }

bool RunStartupVersionCheck() {
  const LInstallServices* s = Services();
  // The fallback is true, unlike the other checks here, and no message is printed.
  return s && s->runStartupVersionCheck ? s->runStartupVersionCheck() : true;
}

void RunUninstaller(bool quiet) { RODUVIDO_ROLE(runUninstaller, "the uninstaller", quiet); }
void RunUninstallerSecondStage(bool quiet) { RODUVIDO_ROLE(runUninstallerSecondStage, "the uninstaller", quiet); }

int32_t RunInstaller(bool bootstrap) {
  RODUVIDO_ROLE(runInstaller, "the installer", bootstrap);
  // Without an installer the result is 1, after the message.
  return 1;
}

#undef RODUVIDO_ROLE

uint32_t HashComputerName() {
  char16_t name[256];
  PlatformGetComputerName(name, 256);
  uint32_t hash = 2166136261u;  // FNV-1a over the UTF-16 units
  // Each step takes a whole 16-bit unit, so an ASCII name hashes as its single-byte text would.
  // The unsigned product wraps modulo 2^32, and an empty name leaves the starting value.
  for (const char16_t* p = name; *p; ++p) hash = (hash ^ *p) * 16777619u;
  return hash;
}
