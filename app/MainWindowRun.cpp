/*
 * Takes a constructed main window through start-up, the message loop and shutdown. The instance
 * window comes first and learns its owner once the dialog exists; the start-up lock is given up
 * after the first command line has been handled. In the loop a message is offered to one handler
 * after another until one takes it. After the loop, leftover messages are discarded and the
 * background worker is stopped before the instance window goes.
 */
#include "app/MainWindowRun.h"

#include <cstdio>

#include "app/AppMessages.h"
#include "app/AppWindow.h"
#include "app/AppWindowHost.h"
#include "app/InstallServices.h"
#include "app/InstanceChannel.h"
#include "app/InstanceWindow.h"
#include "app/MainThreadState.h"
#include "app/ProcessEntry.h"
#include "app/ProgramServices.h"
#include "app/Settings.h"
#include "app/SplitTests.h"
#include "app/StartupLock.h"
#include "app/StartupSuggestions.h"
#include "app/WindowPlacement.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/CommandLineArgs.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "base/system/SchemeUrl.h"
#include "base/system/SystemVersion.h"
#include "base/threads/Thread.h"
#include "platform/SessionEndSignal.h"
#include "platform/Timer.h"

namespace {

constexpr uint32_t kThanksDelayMs = 57600000;  // 16 hours

bool IsKeyMessage(uint32_t message) {
  return message == kMsgKeyDown || message == kMsgKeyUp || message == kMsgSysKeyDown || message == kMsgSysKeyUp;
}

void RestorePlacement(LAppWindow* window, LAppWindowHost* host) {
  int32_t minimumWidth = 160;
  int32_t minimumHeight = 160;
  host->DialogUnitsToPixels(window, &minimumWidth, &minimumHeight);
  window->minimumWidth = minimumWidth;
  window->minimumHeight = minimumHeight;
  // The minimum is already in pixels here, while 648 and 344 are dialog units until the next call
  // converts them in place.
  LPlacementLimits limits{minimumWidth, minimumHeight, 648, 344};
  host->DialogUnitsToPixels(window, &limits.defaultWidth, &limits.defaultHeight);
  LScreenRect screens[16];
  int32_t count = host->ScreenCount();
  // The array has room for 16 screens; further ones do not take part in the placement.
  if (count > 16) count = 16;
  for (int32_t i = 0; i < count; ++i) screens[i] = host->Screen(i);
  LWindowPlacement placement =
      PlaceMainWindow(ReadStoredPlacement(u"MainWindow"), limits, host->Desktop(), screens, count);
  host->SetPlacement(window, placement);
}

// Arguments of the first start: an OAuth redirect, or files to open.
void HandleFirstCommandLine(LAppWindow* window) {
  int32_t count = GetArgumentCount();
  const char16_t* first = GetArgument(1);
  // The count includes argument 0, so only a redirect standing alone is dispatched; with a second
  // argument everything goes to file opening.
  if (count == 2 && first && StrCompareNW(first, kSchemeUrlPrefix, 13) == 0) {
    DispatchSchemeUrl(first);
    return;
  }
  // At least one slot is requested, because an allocation of zero bytes may return null and look
  // like a failure.
  auto** arguments = static_cast<const char16_t**>(CheckedMalloc(sizeof(char16_t*) * (count > 0 ? count : 1)));
  if (!arguments) return;
  for (int32_t i = 0; i < count; ++i) arguments[i] = GetArgument(i);
  window->OpenCommandLineFiles(arguments, count);
  // Only the array of pointers is freed; the argument texts do not belong to it.
  CheckedFree(arguments);
}

// The notice of a newer version in the info bar.
void OfferVersionUpgrade(LAppWindow* window) {
  const LProgramServices& services = ProgramServices();
  double version = 0.0;
  // The order of the tests counts: with the setting off the service is not asked, and the split
  // test is drawn only when a newer version was found.
  if (!ReadSettingBool(u"Settings", u"NotifyVersionUpgrade", true) || !services.getNewerVersion ||
      !services.getNewerVersion(&version) ||
      !PickSplitTestVariant(u"LLIBRegupgradenotifyv2on", u"LLIBRegupgradenotifyv2off")) {
    return;
  }
  char16_t text[260];
  // The setting keeps 16 decimals, while the notice rounds to two: 9.5 is shown as "v9.50".
  FormatToArrayArgs(text, 260, u"%.16f", FormatArgs(version).data());
  WriteSettingString(u"Software", u"NewVer", text);
  FormatToArrayArgs(text, 260, u"%s v%.2f out now", FormatArgs(u"Roduvido Video Editor", version).data());
  window->ShowInfoBar(text, u"Upgrade Now", 9130);
}

void RunLoop(LAppWindow* window) {
  // The loop ends when handling a message has cleared window->dialog, or when no further message
  // can be fetched; in that case the dialog is destroyed here.
  while (window->dialog) {
    LPlatformMessage message;
    if (!PlatformGetMessage(&message)) {
      window->DestroyDialog();
      break;
    }
    ProcessLoopMessage(window, message);
  }
}

}  // namespace

void ProcessLoopMessage(LAppWindow* window, const LPlatformMessage& message) {
  LAppWindowHost* host = GetAppWindowHost();
  // Whoever takes the message here or in the next two steps ends the pass, so deferred deletions
  // wait for a later message.
  if (window->preTranslate && window->preTranslate->IsActive() && window->preTranslate->PreTranslate(message)) {
    return;
  }
  if (IsKeyMessage(message.message) && host->OfferToolbarKey(message.message, message.wparam)) return;
  if (window->keyboard && window->keyboard->OfferKey(message.message, message.wparam, message.lparam)) {
    window->UpdateMenuStates();
    return;
  }
  if (!host->IsDialogMessage(message)) PlatformDispatchMessage(message);
  // Runs after the handler has returned, so a handler can queue the deletion of an object whose
  // code is still running.
  window->RunDeferredDeletions();
}

void RunMainWindow(LAppWindow* window) {
  LAppWindowHost* host = GetAppWindowHost();
  const LProgramServices& services = ProgramServices();
  if (ReadSettingInt(u"Settings", u"RunsSinceLastInstall", 0) > 0) DeleteNotifyInstalledTask();

  LInstanceWindow instance;
  if (!instance.Create(kInstanceWindowClass, kInstanceWindowTitle)) {
    // The run goes on; only a second start would open a second window.
    std::fputs("roduvido: the instance window could not be made; a second start will not find this one\n", stderr);
  }
  if (!host->CreateMainDialog(window)) {
    // Nothing but the instance window has been set up by now, so it is all there is to undo.
    instance.Destroy();
    return;
  }
  instance.SetOwner(window);
  PlatformStartSessionEndSignals(window->dialog, kMsgEndSession, 1);

  RestorePlacement(window, host);
  if (!ReadSettingBool(u"Settings", u"Thanks", false)) {
    PlatformSetTimer(window->dialog, kTimerThanks, kThanksDelayMs, nullptr);
  }
  if (IsWindowsVersionAtLeast(6, 4)) WriteSettingInt(u"UsageStatsChoice", u"lluim", host->UserInteractionMode(window));

  HandleFirstCommandLine(window);
  // A second start can go on from here; the instance window and its owner are in place by then.
  ReleaseStartupLock();
  if (services.buildRecentFilesMenu) services.buildRecentFilesMenu(window);
  if (services.deleteFollowUpNotificationTasks) services.deleteFollowUpNotificationTasks();
  SetMainActivity(kActivityIdle);
  if (!IsScheduledStart()) ShowStartupSuggestion(window);
  // The dialog is tested again, because an earlier step may have ended the window.
  if (window->dialog) LAppWindow::Dispatch(window, kMsgDeferredWork, 0, 0);
  OfferVersionUpgrade(window);

  // Kept now, because window->dialog is normally null once the loop ends and the clean-up below
  // needs the target to pick this window's messages.
  PlatformTarget dialog = window->dialog;
  RunLoop(window);

  PlatformStopSessionEndSignals();
  // What is left for the window (and the quit message) goes; other windows'
  // messages stay for their owners, who free what they carry.
  LPlatformMessage left;
  while (PlatformPeekMessage(&left, dialog, 0, 0, true)) DiscardAppMessage(left);
  if (window->backgroundWorker) window->backgroundWorker->StopAndWait();
  // Set only after the worker has stopped, so a hang in that wait is reported with the earlier
  // activity.
  SetMainActivity(kActivityLoopEnded);
  instance.Destroy();
}
