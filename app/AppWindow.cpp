/*
 * Handles the main window's messages and the life of its dialog. Dispatch notes the current
 * message and calls DialogProc, which deals with the process-level messages and leaves the rest to
 * FrameworkDefault. Commands go through OnCommandMessage to HandleAppCommand, with this window as
 * the host, and are counted afterwards. The closing paths meet in DestroyDialog, whose destroy
 * message runs OnDestroy and so posts the quit message. The arguments of a second start travel
 * through the queue as an owned record, from OnCopyData to OnArgumentList.
 */
#include "app/AppWindow.h"

#include <atomic>

#include "app/ActiveUse.h"
#include "app/AppCommands.h"
#include "app/AppMessages.h"
#include "app/AppWindowHost.h"
#include "app/HandOffBlock.h"
#include "app/MainThreadState.h"
#include "app/ProcessEntry.h"
#include "app/ProgramServices.h"
#include "app/Settings.h"
#include "app/UsageClock.h"
#include "app/WebPages.h"
#include "base/containers/CheckedAlloc.h"
#include "base/editing/CommandUse.h"
#include "base/system/SchemeUrl.h"
#include "base/system/ShellOpen.h"
#include "base/threads/Thread.h"
#include "platform/Thread.h"
#include "platform/Timer.h"

namespace {

std::atomic<bool> g_windowMoved{false};

constexpr uint32_t kHeartbeatMs = 1000;
constexpr uint32_t kActivationDelayMs = 1800000;  // 30 minutes

bool IsSchemeRedirect(const char16_t* text) {
  return text && StrCompareNW(text, kSchemeUrlPrefix, 13) == 0;
}

}  // namespace

void DiscardAppMessage(const LPlatformMessage& message) {
  // Of the window's messages, the argument list is the one whose lparam owns memory; the others
  // are left alone.
  if (message.message != kMsgArgumentList || !message.lparam) return;
  auto* list = reinterpret_cast<LHandOffArguments*>(message.lparam);
  FreeHandOffArguments(list);
  delete list;
}

// Reads and clears in one step, so a move reported in between is not lost.
bool TakeWindowMovedFlag() { return g_windowMoved.exchange(false); }
void SetWindowMovedFlag() { g_windowMoved.store(true); }

LAppWindow::LAppWindow() : runStart(UsageClockSeconds()) {}

LAppWindow::~LAppWindow() {
  // Virtual calls made from here reach LAppWindow's own versions, because the derived part is
  // already gone. The deletions come second, since destroying the dialog may still queue some.
  DestroyDialog();
  RunDeferredDeletions();
}

int64_t LAppWindow::Dispatch(LAppWindow* window, uint32_t message, uint64_t wparam, int64_t lparam) {
  SetCurrentMainMessage(message);
  int64_t result = window->DialogProc(message, wparam, lparam);
  SetCurrentMainMessage(0);
  return result;
}

int64_t LAppWindow::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case kMsgInitDialog: {
      // While this is set, kMsgSize does not reach the layout. It also covers OnCreate, which
      // FrameworkDefault calls.
      initialising = true;
      OnInitDialog();
      int64_t result = FrameworkDefault(message, wparam, lparam);
      initialising = false;
      return result;
    }
    case kMsgDestroy:
      OnDestroy();
      break;
    case kMsgMove:
      SetWindowMovedFlag();
      break;
    case kMsgSize:
      if (wparam == kSizeMinimized || initialising) break;
      if (layout) {
        // The low word is the width and the next word the height: 0x02580320 gives 800 by 600.
        layout->Resize(static_cast<int32_t>(lparam & 0xFFFF), static_cast<int32_t>((lparam >> 16) & 0xFFFF));
      }
      SetWindowMovedFlag();
      break;
    case kMsgActivate:
      OnActivate(wparam);
      break;
    case kMsgEnable:
      GetAppWindowHost()->EnableModelessWindows(this, wparam != 0);
      return 1;
    case kMsgClose:
      // PostEndOfRun only posts a close request, so the dialog is destroyed later from the loop
      // and not inside this handler.
      if (!endWithoutAsking && QueryClose()) PostEndOfRun();
      return 1;
    case kMsgEndSession:
      // A zero wparam means that the session goes on after all, so nothing is closed.
      if (wparam) {
        // The session ends: close without a single question.
        endWithoutAsking = true;
        endedFromOutside = true;
        DestroyDialog();
      }
      return 0;
    case kMsgGetMinMaxInfo: {
      auto* info = reinterpret_cast<LMinMaxInfo*>(lparam);
      int32_t width = 0;
      int32_t height = 0;
      GetMinimumSize(&width, &height);
      info->minTrackWidth = width;
      info->minTrackHeight = height;
      // The maximum is raised where needed, because the info bar can push the minimum height above
      // it.
      if (info->maxTrackWidth < width) info->maxTrackWidth = width;
      if (info->maxTrackHeight < height) info->maxTrackHeight = height;
      return 0;
    }
    case kMsgCopyData:
      return OnCopyData(reinterpret_cast<const void*>(lparam)) ? 1 : 0;
    case kMsgCommand:
      OnCommandMessage(wparam);
      return 1;
    case kMsgTimer:
      if (OnTimer(wparam)) return 0;
      break;
    case kMsgArgumentList:
      OnArgumentList(reinterpret_cast<void*>(lparam));
      return 1;
    case kMsgCloseRequest:
      if (lparam == 0) {
        // Another process or the installer asks: nothing is asked.
        endWithoutAsking = true;
        endedFromOutside = true;
      }
      DestroyDialog();
      return 1;
    case kMsgRefreshToolbar:
      RefreshToolbarState();
      return 1;
    default:
      break;
  }
  return FrameworkDefault(message, wparam, lparam);
}

// The window framework's default handling of what this window leaves.
int64_t LAppWindow::FrameworkDefault(uint32_t message, uint64_t, int64_t) {
  switch (message) {
    case kMsgInitDialog:
      OnCreate();
      UpdateMenuStates();
      return 1;
    case kMsgDeferredWork:
      // Posted rather than called, so that OnFirstShow runs from the loop after this handler has
      // returned.
      if (dialog) PlatformPostMessage(dialog, kMsgDeferredWorkRun, 0, 0);
      return 1;
    case kMsgDeferredWorkRun:
      OnFirstShow();
      return 1;
    default:
      return 0;
  }
}

void LAppWindow::OnInitDialog() {
  UpdateTitle();
  if (backgroundWorker) backgroundWorker->Start(kThreadPriorityLowest);
  // Each service used here is optional; a null pointer skips its step.
  const LProgramServices& services = ProgramServices();
  if (services.startPushNotifications && ReadSettingInt(u"Settings", u"Runs", 0) >= 2) {
    services.startPushNotifications(this);
  }
  if (services.checkPreviousRun) services.checkPreviousRun(this);
  SetMainActivity(kActivityDialogReady);
  // Stays -1 without a watchdog, and OnTimer then sends no heartbeat.
  watchSlot = services.startHangWatchdog ? services.startHangWatchdog() : -1;
  PlatformSetTimer(dialog, kTimerHeartbeat, kHeartbeatMs, nullptr);
}

void LAppWindow::OnDestroy() {
  const LProgramServices& services = ProgramServices();
  if (services.removeRunMarker) services.removeRunMarker();
  SetMainActivity(kActivityWindowDestroyed);
  if (services.stopHangWatchdog) services.stopHangWatchdog();
  // Must happen during the destroy message, because the host removes the dialog target afterwards.
  SaveWindowPlacement(u"MainWindow");
  if (services.recordRunDuration) services.recordRunDuration(this);
  PlatformPostQuitMessage(0);
}

bool LAppWindow::OnTimer(uint64_t timerId) {
  const LProgramServices& services = ProgramServices();
  switch (timerId) {
    case kTimerHeartbeat:
      if (watchSlot == 0 && services.heartbeat) services.heartbeat(watchSlot);
      // The heartbeat timer is set again on each tick, while the two timers below are killed first
      // and so act once.
      PlatformSetTimer(dialog, kTimerHeartbeat, kHeartbeatMs, nullptr);
      return true;
    case kTimerThanks:
      PlatformKillTimer(dialog, kTimerThanks);
      if (services.showThanksPage) services.showThanksPage();
      return true;
    case kTimerActivation:
      PlatformKillTimer(dialog, kTimerActivation);
      if (services.showWeekThanksPage) services.showWeekThanksPage();
      return true;
    default:
      return false;
  }
}

void LAppWindow::OnActivate(uint64_t wparam) {
  // Only the first activation starts the 30-minute timer; later ones do not restart it.
  if (!activationSeen) {
    activationSeen = true;
    if (dialog) PlatformSetTimer(dialog, kTimerActivation, kActivationDelayMs, nullptr);
  }
  // Deactivated: another window is in front now.
  if ((wparam & 0xFFFF) == 0) SetWindowMovedFlag();
}

void LAppWindow::OnCommandMessage(uint64_t wparam) {
  // The low word is the command and the next word the notification: 0x00012329 is command 9001
  // with notification 1.
  auto command = static_cast<uint16_t>(wparam & 0xFFFF);
  auto code = static_cast<uint16_t>((wparam >> 16) & 0xFFFF);
  // The earlier command is kept and handed back to EndMainCommand, since a command can arrive
  // while another is still running, for instance from a modal dialog.
  int32_t previous = BeginMainCommand(command);
  OnCommand(command, code);
  EndMainCommand(previous);
  UpdateMenuStates();
}

void LAppWindow::OnCommand(uint16_t command, uint16_t code) {
  if (!HandleAppCommand(this, command, code)) return;  // taken by a push notification: not counted
  CountCommandUse(command);
  CountActiveUse();
}

// The sender's block is valid only during this call, so it is parsed into a heap record. A
// successful post hands that record to OnArgumentList, or to DiscardAppMessage if the message is
// dropped.
bool LAppWindow::OnCopyData(const void* lparam) {
  const auto* data = static_cast<const LCopyData*>(lparam);
  if (!data || !dialog) return false;
  auto* list = CheckedNew<LHandOffArguments>();
  if (!list) return false;
  if (!ParseHandOffBlock(data->data, data->size, list)) {
    delete list;
    return false;
  }
  // Handled later from the loop, once the sender has its answer.
  if (!PlatformPostMessage(dialog, kMsgArgumentList, static_cast<uint64_t>(list->count),
                           reinterpret_cast<int64_t>(list))) {
    // Nothing was queued, so the record still belongs to this method.
    FreeHandOffArguments(list);
    delete list;
    return false;
  }
  return true;
}

void LAppWindow::OnArgumentList(void* record) {
  auto* list = static_cast<LHandOffArguments*>(record);
  if (!list) return;
  // One string is the program path alone: a second start without files just brings this window to
  // the front.
  if (list->count == 1) {
    GetAppWindowHost()->RestoreAndFocus(this);
    OpenCommandLineFiles(list->strings, list->count);
  } else if (list->count == 2 && IsSchemeRedirect(list->strings[1])) {
    DispatchSchemeUrl(list->strings[1]);
  } else {
    OpenCommandLineFiles(list->strings, list->count);
  }
  // Freed last, because the calls above read the strings.
  FreeHandOffArguments(list);
  delete list;
}

void LAppWindow::SaveWindowPlacement(const char16_t* section) {
  LWindowPlacement placement;
  // Without a placement the stored values stay untouched.
  if (!GetAppWindowHost()->GetPlacement(this, &placement)) return;
  WriteSettingInt(section, u"X", placement.normal.left);
  WriteSettingInt(section, u"Y", placement.normal.top);
  // Stored as a size, not an edge: left 100 and right 900 give a width of 800.
  WriteSettingInt(section, u"Width", placement.normal.right - placement.normal.left);
  WriteSettingInt(section, u"Height", placement.normal.bottom - placement.normal.top);
  WriteSettingString(section, u"Maximized", placement.maximized ? u"1" : u"0");
}

void LAppWindow::GetMinimumSize(int32_t* width, int32_t* height) {
  *width = minimumWidth;
  *height = minimumHeight + GetAppWindowHost()->InfoBarHeight(this);
}

void LAppWindow::OpenTutorialIfRequested() {
  if (!IsOpenTutorialRequested()) return;
  // Cleared before the page opens, so a further call finds no request.
  ClearOpenTutorialRequest();
  OpenWebPage(kTutorialPage);
}

void LAppWindow::PostEndOfRun() {
  runNotCounted = false;
  // The lparam of 1 marks the window's own close, so the request does not set endedFromOutside.
  if (dialog) PlatformPostMessage(dialog, kMsgCloseRequest, 0, 1);
}

void LAppWindow::ShowInfoBar(const char16_t* text, const char16_t* buttonText, uint16_t command) {
  GetAppWindowHost()->ShowInfoBar(this, text, buttonText, command);
}

void LAppWindow::OpenWebPage(const char16_t* address) { ShellOpen(address); }

void LAppWindow::DeleteLater(LDeferredDeletion* object) {
  if (!object) return;
  // The list is linked through the objects themselves and needs no allocation. An object must come
  // from new and be queued only once, or the list would loop.
  object->nextDeletion = deletions;
  deletions = object;
}

void LAppWindow::RunDeferredDeletions() {
  while (LDeferredDeletion* object = deletions) {
    // Unlinked before it is deleted, so a destructor may call DeleteLater and this loop picks up
    // the new object.
    deletions = object->nextDeletion;
    delete object;
  }
}

void LAppWindow::DestroyDialog() {
  // With no dialog this does nothing, so the destructor can call it after an earlier close.
  if (dialog) GetAppWindowHost()->DestroyMainDialog(this);
}
