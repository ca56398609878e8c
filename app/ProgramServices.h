// What the program run and the application window call of other parts of
// the program (the main window, diagnostics, installation and guidance),
// registered as one table at start-up. Each null member does nothing (or
// answers "no"), so the program runs without them.
#pragma once

#include <cstdint>

class LAppWindow;

struct LProgramServices {
  // The main window object and its end (the main window subsystem); without
  // them the program runs a plain window that opens no files.
  LAppWindow* (*createMainWindow)();
  void (*destroyMainWindow)(LAppWindow* window);

  // Diagnostics: the previous run's check, the run marker, the hang
  // watchdog (the main thread's watch slot, -1 when taken) and its heartbeat.
  void (*checkPreviousRun)(LAppWindow* window);
  void (*removeRunMarker)();
  int32_t (*startHangWatchdog)();
  void (*stopHangWatchdog)();
  void (*heartbeat)(int32_t watchSlot);

  // Installation, updates and guidance.
  void (*startPushNotifications)(LAppWindow* window);
  void (*recordRunDuration)(LAppWindow* window);  // run counters and follow-up prompts
  void (*showThanksPage)();
  void (*showWeekThanksPage)();
  bool (*getNewerVersion)(double* version);
  void (*deleteFollowUpNotificationTasks)();
  void (*showRatingPromptAtExit)();
  // The recent-files submenu of the main window.
  void (*buildRecentFilesMenu)(LAppWindow* window);
};

// The table must stay valid while registered; null removes it.
void SetProgramServices(const LProgramServices* services);
// The registered table, or one whose members are all null.
const LProgramServices& ProgramServices();
