/*
 * Runs the pages of a wizard sheet and the long work one page may do. LWizardPage::DialogProc
 * turns the sheet's notifications into virtual calls and leaves most other messages to
 * LPropertyPage. LWorkPage starts its work from a timer once the page is active, and LSink lets
 * that work show progress and pump messages. The cancelled flag joins the two: leaving the page,
 * cancelling or a quit message sets it, and PumpMessages then answers true.
 */
#include "ui/window/WizardPage.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TaskDialog.h"
#include "platform/gdi/Gdi.h"
#include "ui/ThemeApi.h"
#include "ui/dark/DialogTemplates.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/WindowHooks.h"

namespace {

PlatformWindow SheetOfPage(const LWizardPage* page) { return page->hwnd ? PlatformGetParent(page->hwnd) : 0; }

// Wizard pages sit on the window colour; one brush serves the process.
PlatformGdiObject WindowColourBrush() {
  // Callers must not delete the brush, since later colour messages get the same handle.
  static const PlatformGdiObject brush = PlatformCreateSolidBrush(PlatformGetSysColor(COLOR_WINDOW));
  return brush;
}

}  // namespace

void LWizardPage::End(int32_t result) {
  (void)result;
  // A page is a child of the sheet and cannot end it as a dialog, so it presses the sheet's Cancel
  // button. Posting lets the current message finish first.
  if (PlatformWindow sheet = SheetOfPage(this)) PlatformPostWindowMessage(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

int32_t LWizardPage::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  const PlatformWindow sheet = SheetOfPage(this);
  switch (message) {
    case WM_ENABLE:
      // The property page keeps the sheet's enabled state alike.
      break;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const LPsNotify*>(lparam);
      // Notifications from the page's own controls are left to the base class.
      if (!n || (n->header.from != sheet && n->header.from != hwnd)) break;
      switch (n->header.code) {
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
          // The sheet reads its answer from DWLP_MSGRESULT, and -1 keeps the page open; the 1
          // returned just says the message was handled.
          PlatformSetWindowLong(hwnd, DWLP_MSGRESULT, OnOK() ? 0 : -1);
          return 1;
        case PSN_SETACTIVE:
          if (!CanActivate()) {
            // Here -1 refuses activation, and the sheet moves on to the neighbouring page in the
            // direction of travel.
            PlatformSetWindowLong(hwnd, DWLP_MSGRESULT, -1);
            return 1;
          }
          // Posted, so the sheet sets its buttons after it has finished switching pages.
          if (sheet) PlatformPostWindowMessage(sheet, PSM_SETWIZBUTTONS, 0, wizardButtons);
          OnSetActive();
          OnUpdateControls();
          // Written after the two calls, because messages handled inside them may leave another
          // value in the slot.
          PlatformSetWindowLong(hwnd, DWLP_MSGRESULT, 0);
          return 1;
        default:
          break;
      }
      break;
    }
    case WM_HELP:
      if (!helpEnabled) return 1;
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      // Asked first even when themed, so the background mode set below is the last word on the
      // device context.
      const int32_t own = LWindow::DialogProc(message, wparam, lparam);
      if (!themeKnown) {
        themed = hwnd && IsWindowThemeActive(hwnd) ? 1 : 0;
        themeKnown = 1;
      }
      if (!themed) return own;
      PlatformSetBkMode(static_cast<PlatformDc>(wparam), TRANSPARENT);
      return static_cast<int32_t>(WindowColourBrush());
    }
    case WM_THEMECHANGED:
      themeKnown = 0;
      break;
    default:
      break;
  }
  // LWindowBase adds its dark nodes while handling WM_INITDIALOG, so the flag is tested after this
  // call and not before.
  const int32_t answer = LPropertyPage::DialogProc(message, wparam, lparam);
  // Wizards are drawn on the light system background.
  if (darkTheme) DisableDarkTheme();
  return answer;
}

void BuildWizardPage(LWizardPage* page, LPropSheetPage* record, const char16_t* headerTitle, const void* unused,
                     float width, float height) {
  (void)unused;
  // Width and height are in characters: a dialog unit is a quarter of the average character width
  // and an eighth of its height. 50 x 12 becomes 200 x 96; fractions of a unit are cut off.
  page->pageTemplate = BuildDialogTemplate(static_cast<int16_t>(width * 4), static_cast<int16_t>(height * 8),
                                           u"Roduvido Video Editor", WS_CHILD | WS_VISIBLE | WS_CAPTION | DS_3DLOOK,
                                           WS_EX_CONTROLPARENT, false);
  *record = LPropSheetPage{};
  record->flags = PSP_DLGINDIRECT | PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE;
  // The record borrows the template's memory, so the page must outlive the record's use and its
  // template must not be rebuilt meanwhile.
  record->templateData = page->pageTemplate.data();
  record->templateSize = page->pageTemplate.size();
  record->proc = &PropertyPageProc;
  record->param = reinterpret_cast<int64_t>(page);
  record->headerTitle = headerTitle;
  record->headerSubTitle = u"";
  // Set on each build, so a page wanting other buttons or help must change these fields after this
  // call.
  page->wizardButtons = static_cast<int32_t>(PSWIZB_BACK | PSWIZB_NEXT);
  page->helpEnabled = 0;
}

int32_t WizardSheetCallback(PlatformWindow sheet, uint32_t message, int64_t lparam) {
  (void)lparam;
  if (message == PSCB_INITIALIZED && sheet)
    PlatformSetWindowLong(sheet, GWL_EXSTYLE, PlatformGetWindowLong(sheet, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return 0;
}

LWorkPage::LWorkPage() = default;

LWorkPage::~LWorkPage() {
  // The node holds the address of timer_, which is destroyed before the base class frees its
  // handler list.
  if (hooked_) RemoveWindowTimerHook(&timer_, this);
}

bool LWorkPage::OnCancel() {
  cancelled = 1;
  return true;
}

void LWorkPage::OnSetActive() {
  cancelled = 0;
  // A page shown again keeps its one node. If adding fails, no work starts and the next activation
  // tries again.
  if (!hooked_) hooked_ = AddWindowTimerHook(&timer_, this);
  // With no delay set, DoWork still waits for a timer message, so this activation returns before
  // the work begins.
  if (hooked_) timer_.Set(kWorkPageTimerId, 0);
}

void LWorkPage::OnKillActive() { cancelled = 1; }

void LWorkPage::LStartTimer::OnTimer(uint64_t timerId) {
  if (timerId == kWorkPageTimerId) page->DoWork();
}

// True tells the work to stop; false means the queue is empty and it may go on. The condition is
// tested again after each message, as handling one may cancel the work or destroy the page.
bool LWorkPage::LSink::PumpMessages() {
  while (!page->cancelled && page->hwnd && PlatformIsWindow(page->hwnd)) {
    LPlatformMessage taken;
    if (!PlatformPeekMessage(&taken, 0, 0, 0, true)) return false;
    if (taken.message == kMessageQuit) {
      // The owner's loop must see the quit too.
      PlatformPostQuitMessage(static_cast<int32_t>(taken.wparam));
      page->cancelled = 1;
      return true;
    }
    if (!PlatformTakeWindowInput(taken)) continue;
    const LWindowMessage m{taken.target ? PlatformWindowOfTarget(taken.target) : 0, taken.message, taken.wparam,
                           taken.lparam};
    if (!m.window) {
      PlatformDispatchMessage(taken);
    } else if (!PlatformIsDialogMessage(page->hwnd, m)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
    // The work holds up the outer loop, so the page's deferred objects are deleted here.
    page->DeleteDeferred();
  }
  return true;
}

void LWorkPage::LSink::ShowError(const char16_t* text) {
  if (!page->hwnd) return;
  PlatformSendDlgItemMessage(page->hwnd, page->barId, PBM_SETSTATE, PBST_ERROR, 0);
  const LTaskDialogButton ok[] = {{1, u"OK"}};
  ShowMessageBox(page->hwnd, text ? text : u"", u"Error", ok, 1, TD_ERROR_ICON, MB_OK | MB_ICONERROR, 1);
}

void LWorkPage::LSink::SetText(const char16_t* text, int32_t line) {
  // Lines run from 0 to 2, and an id of 0 marks a line the page does not have.
  if (!page->hwnd || line < 0 || line > 2 || page->lineIds[line] == 0) return;
  PlatformSetDlgItemText(page->hwnd, page->lineIds[line], text ? text : u"");
}

void LWorkPage::LSink::SetProgress(double fraction) {
  if (!page->hwnd) return;
  // The fraction runs from 0 to 1 and must not be negative, as the cast is unsigned; 0.256 shows
  // as 25.
  PlatformSendDlgItemMessage(page->hwnd, page->barId, PBM_SETPOS, static_cast<uint64_t>(fraction * 100), 0);
}

void LWorkPage::LSink::SetIndeterminate() {
  if (!page->hwnd) return;
  const PlatformWindow bar = PlatformGetDlgItem(page->hwnd, page->barId);
  const int64_t style = PlatformGetWindowLong(bar, GWL_STYLE);
  // The style must be on before PBM_SETMARQUEE, which has no effect without it.
  if (!(style & PBS_MARQUEE)) PlatformSetWindowLong(bar, GWL_STYLE, style | PBS_MARQUEE);
  PlatformSendMessage(bar, PBM_SETMARQUEE, 1, 100);
}

void LWorkPage::LSink::SetDeterminate() {
  if (!page->hwnd) return;
  const PlatformWindow bar = PlatformGetDlgItem(page->hwnd, page->barId);
  // The animation is stopped while the style is still on; then that one bit is cleared and the
  // other styles stay.
  PlatformSendMessage(bar, PBM_SETMARQUEE, 0, 0);
  PlatformSetWindowLong(bar, GWL_STYLE, PlatformGetWindowLong(bar, GWL_STYLE) & ~static_cast<int64_t>(PBS_MARQUEE));
}
