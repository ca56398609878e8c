// What the process entry and the A/B switches need of installation, updates
// and guidance (the install/ folder, above this one): the roles of the
// executable that belong there, registered as a table at start-up. Until it
// is registered each role answers that it is not available.
#pragma once

#include <cstdint>

struct LInstallServices {
  void (*installScheduledTasks)();
  bool (*showSurveyPrompt)();  // true: the program runs afterwards
  void (*deleteNotifyInstalledTask)();
  void (*registerToastActivator)();
  void (*bindWindowsRuntime)();
  void (*showInstalledToast)();
  // The notification event loop, until the activator reports it is done.
  void (*runNotificationEventLoop)();
  void (*showFeedbackNotification)();
  void (*showTutorialNotification)();
  bool (*runScheduledUpdateCheck)();  // true: the program runs afterwards
  bool (*runStartupAutoRunCheck)();   // true: the program runs afterwards
  void (*runShellExtensionFind)();
  void (*runSuiteExtension)();
  void (*addFileTypeRunSpecial)(const char16_t* a, const char16_t* b, const char16_t* c, int32_t n);
  void (*addFileTypeRunSpecialNotDefault)(const char16_t* a, const char16_t* b, const char16_t* c, int32_t n);
  void (*removeFileTypeRunSpecial)(const char16_t* a, const char16_t* b);
  void (*addRemoveFileTypeRun)(const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d,
                               int32_t n);
  void (*installRelatedProgram)(int32_t number);
  void (*showSuiteUsage)();
  bool (*runStartupVersionCheck)();  // false ends the process
  void (*runUninstaller)(bool quiet);
  void (*runUninstallerSecondStage)(bool quiet);
  int32_t (*runInstaller)(bool bootstrap);  // the process exit code
};

// The table must stay valid while registered; null removes it. A null
// member counts as not registered.
void SetInstallServices(const LInstallServices* services);

// The calls, as the entry makes them. Without a registered member the role
// writes "roduvido: ... is not available in this build" to standard error
// and gives its "no" answer (false, or exit code 1 for the installer); the
// start-up check then passes, and the plumbing calls (toast activator,
// runtime binding) do nothing.
void InstallScheduledTasks();
bool ShowSurveyPrompt();
void DeleteNotifyInstalledTask();
void RegisterToastActivator();
void BindWindowsRuntime();
void ShowInstalledToast();
void RunNotificationEventLoop();
void ShowFeedbackNotification();
void ShowTutorialNotification();
bool RunScheduledUpdateCheck();
bool RunStartupAutoRunCheck();
void RunShellExtensionFind();
void RunSuiteExtension();
void AddFileTypeRunSpecial(const char16_t* a, const char16_t* b, const char16_t* c, int32_t n);
void AddFileTypeRunSpecialNotDefault(const char16_t* a, const char16_t* b, const char16_t* c, int32_t n);
void RemoveFileTypeRunSpecial(const char16_t* a, const char16_t* b);
void AddRemoveFileTypeRun(const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d, int32_t n);
void InstallRelatedProgram(int32_t number);
void ShowSuiteUsage();
bool RunStartupVersionCheck();
void RunUninstaller(bool quiet);
void RunUninstallerSecondStage(bool quiet);
int32_t RunInstaller(bool bootstrap);

// A 32-bit hash of the computer's name (spreads the A/B switch draws).
uint32_t HashComputerName();
