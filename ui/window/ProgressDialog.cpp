/*
 * Shows a window with two text lines, a progress bar, an optional time estimate and a Cancel
 * button while a piece of work runs. Run disables the owner, creates and lays out the window,
 * calls Work with the sink for its reports, then closes the window and enables the owner again.
 * PumpMessages handles the waiting messages and answers whether to stop. The cancelled flag links
 * the two sides: the user's cancel, the window's destruction and a quit message set it, and it
 * does not interrupt the work by itself.
 */
#include "ui/window/ProgressDialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/MessageQueue.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TaskDialog.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/window/DialogItems.h"
#include "ui/window/DialogUnits.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/StandardControlCreation.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr int32_t kIconPixels = 32;
constexpr uint32_t kBackgroundColour = 0x4B4B4B;
constexpr uint32_t kLightText = 0xF0F0F0;
constexpr int32_t kProgramIconId = 1;
constexpr const char16_t* kFooterText = u"Roduvido Video Editor by QVX Software";

// Turns dialog units into pixels along one axis: a non-zero x gives a width, otherwise y gives a
// height. With base units of 8 by 16 pixels, 7 horizontal units become 7 * 8 / 4 = 14 pixels.
int32_t Dlu(PlatformWindow window, int32_t x, int32_t y) {
  LRect r{0, 0, x, y};
  PlatformMapDialogRect(window, &r);
  return x ? r.right : r.bottom;
}

// The estimate text with the hours, minutes and seconds.
std::u16string EstimateText(int64_t seconds) {
  char narrow[96];
  // 3725 seconds read 01:02:05. The text starts with the percent sign because the number stands in
  // its own control just left of it.
  std::snprintf(narrow, sizeof narrow, "%% Complete, Estimated Time Remaining: %.2d:%.2d:%.2d",
                static_cast<int>(seconds / 3600), static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
  return std::u16string(narrow, narrow + std::char_traits<char>::length(narrow));
}

PlatformGdiObject TallerFont(PlatformGdiObject font, bool bold) {
  LLogFont log;
  if (!font || !PlatformGetLogFont(font, &log)) return 0;
  // A negative height measures the characters and a positive one the cell, so the step goes away
  // from zero: -11 becomes -12. The caller owns the new font.
  log.height += log.height < 0 ? -1 : 1;
  log.weight = bold ? FW_BOLD : FW_NORMAL;
  return PlatformCreateFontIndirect(log);
}

// The texts read light on the dark fill.
int64_t LightTextNode(LWindowBase*, LMessageArgs* args, LMessageHandlerData*) {
  PlatformSetTextColor(static_cast<PlatformDc>(args->wparam), kLightText);
  return 0;
}

uint64_t NowSeconds() { return PlatformTickCount64() / 1000; }

}  // namespace

LProgressDialog::LProgressDialog(const char16_t* title, bool showEstimate)
    : title(title), showEstimate(showEstimate ? 1 : 0) {
  background_.kind = LBackground::kSolid;
  background_.colour1 = kBackgroundColour;
}

LProgressDialog::~LProgressDialog() {
  // The window goes before the fonts, which its controls still use.
  if (hwnd && PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
  if (textFont) PlatformDeleteObject(textFont);
  if (boldFont) PlatformDeleteObject(boldFont);
}

// Refuses while a window is already open. After success the owner stays disabled, so a caller that
// does not go through Run has to enable it again.
bool LProgressDialog::Start(PlatformWindow owner) {
  if (hwnd && PlatformIsWindow(hwnd)) return false;
  cancelled = 0;
  // No percentage equals -1, so even a first report of 0 counts as a change; the countdown of 5
  // lets the first estimate appear at once.
  lastPercent_ = -1;
  countdown_ = 5;
  indeterminate_ = false;
  if (owner) PlatformEnableWindow(owner, false);
  if (!CreateModelessCaptionWindow(this, owner)) {
    if (owner) PlatformEnableWindow(owner, true);
    // Code that watches the flag sees a window that failed to open as a cancel.
    cancelled = 1;
    return false;
  }
  // No close box: the work decides when the window goes.
  PlatformSetWindowLong(hwnd, GWL_STYLE, PlatformGetWindowLong(hwnd, GWL_STYLE) & ~static_cast<int64_t>(WS_SYSMENU));
  taskbarWindow = PlatformGetAncestor(hwnd, GA_ROOTOWNER);
  // The window was created hidden, so the controls reach their places before it is shown.
  LayOut();
  PlatformShowWindow(hwnd, SW_SHOWNORMAL);
  return true;
}

int32_t LProgressDialog::Run(PlatformWindow owner) {
  // 2 is the standard Cancel result; otherwise the caller gets what Work returned.
  if (!Start(owner)) return 2;
  const int32_t result = Work(sink_);
  Close();
  if (owner) PlatformEnableWindow(owner, true);
  return result;
}

void LProgressDialog::OnInitDialog() {
  // Holds at most 259 characters of the title and the closing zero; a null title leaves the
  // caption empty.
  char16_t shown[260] = {};
  if (title) {
    int32_t n = 0;
    while (n < 259 && title[n]) shown[n] = title[n], ++n;
  }
  PlatformSetWindowText(hwnd, shown);
  AddMessageHandler(WM_CTLCOLORSTATIC, &LightTextNode, 0, 0, 0);
  background_.Attach(this);
  CreateIconStatic(this, kProgressIconId, kProgramIconId);
  const LStaticStyle line{WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0};
  CreateStaticControl(this, kProgressFirstLineId, u"", line);
  CreateStaticControl(this, kProgressSecondLineId, u"", line);
  CreateDialogControl(this, kProgressBarId, kProgressClassName, u"", WS_CHILD | WS_VISIBLE, 0);
  // The low word is the minimum and the high word the maximum, so this sets 0 to 100.
  PlatformSendDlgItemMessage(hwnd, kProgressBarId, PBM_SETRANGE, 0, int64_t{100} << 16);
  if (showEstimate) {
    CreateStaticControl(this, kProgressPercentId, u"", {WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOPREFIX, 0});
    CreateStaticControl(this, kProgressEstimateId, u"", line);
  }
  CreateEtchedLine(this, kProgressLineId);
  CreateStaticControl(this, kProgressFooterId, kFooterText, line);
  CreateDialogControl(this, IDCANCEL, kButtonClassName, u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0);
  DarkThemeButton(this, IDCANCEL);

  // Both fonts derive from the one the first line received, so this has to follow the creation of
  // the controls.
  const auto font = static_cast<PlatformGdiObject>(PlatformSendDlgItemMessage(hwnd, kProgressFirstLineId, WM_GETFONT, 0, 0));
  textFont = TallerFont(font, false);
  boldFont = TallerFont(font, true);
  // Relies on the text controls having ids between the first line and the footer; the Cancel
  // button is outside this loop's reach and gets its font separately.
  for (int32_t id = kProgressFirstLineId; id <= kProgressFooterId; ++id) {
    const PlatformGdiObject f = id == kProgressFirstLineId ? boldFont : textFont;
    if (f) PlatformSendDlgItemMessage(hwnd, id, WM_SETFONT, static_cast<uint64_t>(f), 0);
  }
  if (textFont) PlatformSendDlgItemMessage(hwnd, IDCANCEL, WM_SETFONT, static_cast<uint64_t>(textFont), 0);
}

void LProgressDialog::LayOut() {
  const PlatformWindow w = hwnd;
  const int32_t W = Dlu(w, 292, 0), m = Dlu(w, 7, 0), I = W - 2 * m, T = I - m - kIconPixels;
  const int32_t two = Dlu(w, 0, 2);
  // Measured from the texts the items hold now; a later SetText does not move anything.
  const int32_t first = ItemOwnTextHeightAtWidth(this, kProgressFirstLineId, T);
  const int32_t second = ItemOwnTextHeightAtWidth(this, kProgressSecondLineId, T);
  const int32_t L = first + two + second;
  // The icon and the text block are centred on each other, the shorter one moving down by half the
  // difference. For L = 50 the icon drops by 9 pixels; for L = 20 the text drops by 6.
  MoveDialogItem(this, kProgressIconId, m, L > kIconPixels ? m + (L - kIconPixels) / 2 : m, kIconPixels, kIconPixels);
  const int32_t textX = m + kIconPixels + m;
  const int32_t firstY = L < kIconPixels ? m + (kIconPixels - L) / 2 : m;
  MoveDialogItem(this, kProgressFirstLineId, textX, firstY, T, first);
  MoveDialogItem(this, kProgressSecondLineId, textX, firstY + first + two, T, second);
  int32_t y = m + std::max(L, kIconPixels) + m;
  const int32_t barHeight = Dlu(w, 0, 9);
  MoveDialogItem(this, kProgressBarId, m, y, I, barHeight);
  y += barHeight;
  if (showEstimate) {
    y += Dlu(w, 0, 4);
    const int32_t percentWidth = ItemTextWidthOf(this, kProgressPercentId, u"100");
    // Widths are reserved for the longest percentage and for two-digit hours, so the changing
    // texts do not need a new layout.
    const int32_t estimateWidth = ItemTextWidthOf(this, kProgressEstimateId, EstimateText(0).c_str());
    const int32_t height = ItemTextHeightAtWidth(this, kProgressPercentId, u"100", percentWidth + 1);
    // The two controls are centred as a pair and touch, so number and percent sign read as one
    // text.
    const int32_t x = m + (I - percentWidth - estimateWidth) / 2;
    MoveDialogItem(this, kProgressPercentId, x, y, percentWidth, height);
    MoveDialogItem(this, kProgressEstimateId, x + percentWidth, y, estimateWidth, height);
    y += height;
  }
  y += m;
  MoveDialogItem(this, kProgressLineId, 0, y, W, 1);
  const int32_t buttonWidth = Dlu(w, 60, 0), buttonHeight = Dlu(w, 0, 16);
  const int32_t cancelTop = y + 1 + m;
  MoveDialogItem(this, IDCANCEL, m + I - buttonWidth, cancelTop, buttonWidth, buttonHeight);
  const int32_t footerHeight = ItemOwnTextHeightAtWidth(this, kProgressFooterId, T);
  MoveDialogItem(this, kProgressFooterId, m, cancelTop + Dlu(w, 0, 4), I - Dlu(w, 4, 0) - buttonWidth, footerHeight);
  // The height follows from where the button ended up, so it fits with or without the estimate
  // row. Centring comes last because it needs the final size.
  SetClientSize(w, W, cancelTop + buttonHeight + m);
  CenterOnParent(w);
}

void LProgressDialog::OnDestroy() {
  // Work that polls the flag thus stops once its window is gone, whatever destroyed it.
  cancelled = 1;
  background_.Detach(this);
  LModelessWindow::OnDestroy();
}

int32_t LProgressDialog::AskConfirmCancel() {
  // The default is 7, so a hasty Enter keeps the work going.
  const LTaskDialogButton buttons[] = {{6, u"Abort Anyway"}, {7, u"Continue"}};
  return ShowMessageBox(hwnd, confirmQuestion.c_str(), u"Confirm Cancel", buttons, 2, 0, MB_YESNO | MB_ICONQUESTION,
                        7);
}

bool LProgressDialog::OnCancel() {
  // An empty question cancels at once. Otherwise only 6 does; a dismissed box answers 2 and the
  // work goes on.
  if (confirmQuestion.empty() || AskConfirmCancel() == 6) cancelled = 1;
  return false;
}

void LProgressDialog::Close() {
  if (hwnd && PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
  // Reports that still arrive after this find no window and are ignored.
  hwnd = 0;
}

// Empties the queue without waiting for new messages. True means stop: either cancelled is set or
// the window no longer exists.
bool LProgressDialog::PumpMessages() {
  while (hwnd && PlatformIsWindow(hwnd)) {
    LPlatformMessage taken;
    if (!PlatformPeekMessage(&taken, 0, 0, 0, true)) return cancelled != 0;
    if (taken.message == kMessageQuit) {
      // The session is ending: the owner's loop must see the quit too.
      PlatformPostQuitMessage(static_cast<int32_t>(taken.wparam));
      cancelled = 1;
      return true;
    }
    if (!PlatformTakeWindowInput(taken)) continue;
    const LWindowMessage m{taken.target ? PlatformWindowOfTarget(taken.target) : 0, taken.message, taken.wparam,
                           taken.lparam};
    if (!m.window) {
      // Hand-back targets (a worker's reports among them) and timers.
      PlatformDispatchMessage(taken);
    } else if (!PlatformIsDialogMessage(hwnd, m)) {
      // Reached just for messages the dialog did not take; those it took, such as Tab between
      // controls, are already translated and dispatched.
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
    // Comes after the dispatch, when the message's handlers have returned.
    DeleteDeferred();
  }
  return true;
}

void LProgressDialog::LSink::ShowError(const char16_t* text) {
  if (!dialog->hwnd) return;
  // Set before the box opens, so the bar shows the error state while the user reads the text.
  PlatformSendDlgItemMessage(dialog->hwnd, kProgressBarId, PBM_SETSTATE, PBST_ERROR, 0);
  const LTaskDialogButton ok[] = {{1, u"OK"}};
  ShowMessageBox(dialog->hwnd, text ? text : u"", u"Error", ok, 1, TD_ERROR_ICON, MB_OK | MB_ICONERROR, 1);
}

void LProgressDialog::LSink::SetText(const char16_t* text, int32_t line) {
  if (!dialog->hwnd || line < 0 || line > 1) return;
  PlatformSetDlgItemText(dialog->hwnd, line == 0 ? kProgressFirstLineId : kProgressSecondLineId, text ? text : u"");
}

void LProgressDialog::PlainProgress(double fraction) {
  if (!hwnd) return;
  // Cuts off instead of rounding: 0.999 gives 99, so 100 appears only when the work is done.
  const int32_t percent = static_cast<int32_t>(fraction * 100);
  // Stepping past the end and back shows the final position at once.
  if (percent > 98) PlatformSendDlgItemMessage(hwnd, kProgressBarId, PBM_SETPOS, static_cast<uint64_t>(percent + 1), 0);
  PlatformSendDlgItemMessage(hwnd, kProgressBarId, PBM_SETPOS, static_cast<uint64_t>(percent), 0);
}

void LProgressDialog::PlainIndeterminate() {
  if (!hwnd) return;
  const PlatformWindow bar = PlatformGetDlgItem(hwnd, kProgressBarId);
  const int64_t style = PlatformGetWindowLong(bar, GWL_STYLE);
  // The bar needs the marquee style before the message that starts the animation, here with 100
  // milliseconds between steps.
  if (!(style & PBS_MARQUEE)) PlatformSetWindowLong(bar, GWL_STYLE, style | PBS_MARQUEE);
  PlatformSendMessage(bar, PBM_SETMARQUEE, 1, 100);
}

void LProgressDialog::PlainDeterminate() {
  if (!hwnd) return;
  const PlatformWindow bar = PlatformGetDlgItem(hwnd, kProgressBarId);
  // The reverse order of PlainIndeterminate: the animation stops first, then the style goes.
  PlatformSendMessage(bar, PBM_SETMARQUEE, 0, 0);
  PlatformSetWindowLong(bar, GWL_STYLE, PlatformGetWindowLong(bar, GWL_STYLE) & ~static_cast<int64_t>(PBS_MARQUEE));
}

void LProgressDialog::ShowEstimate(double fraction, int32_t percent) {
  // The clock starts on a report of 0 percent, and all later estimates count from there.
  if (percent == 0) startSeconds_ = NowSeconds();
  char16_t number[16];
  int32_t n = 0;
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(percent));
  for (; narrow[n]; ++n) number[n] = static_cast<char16_t>(narrow[n]);
  number[n] = 0;
  PlatformSetDlgItemText(hwnd, kProgressPercentId, number);
  if (fraction >= 1.0) countdown_ = 5;
  // After an estimate the next five calls only count and the sixth writes again, which keeps the
  // time from flickering. A finished fraction skips the wait.
  if (countdown_ < 5) {
    ++countdown_;
    return;
  }
  const int64_t elapsed = static_cast<int64_t>(NowSeconds() - startSeconds_);
  // Assumes a steady pace: 30 seconds for a fraction of 0.25 make 120 in total, so 90 remain. The
  // first second and a zero fraction give 0, which also avoids dividing by zero.
  const int64_t remaining = elapsed < 1 || fraction <= 0 ? 0 : static_cast<int64_t>(elapsed / fraction) - elapsed;
  PlatformSetDlgItemText(hwnd, kProgressEstimateId, EstimateText(std::max<int64_t>(remaining, 0)).c_str());
  countdown_ = 0;
}

void LProgressDialog::LSink::SetProgress(double fraction) {
  if (!dialog->showEstimate) return dialog->PlainProgress(fraction);
  const int32_t percent = static_cast<int32_t>(fraction * 100);
  // Reports within the same percent are dropped, so 0.251 followed by 0.259 updates nothing the
  // second time.
  if (percent == dialog->lastPercent_) return;
  dialog->lastPercent_ = percent;
  dialog->PlainProgress(fraction);
  if (dialog->indeterminate_ || !dialog->hwnd) return;
  dialog->ShowEstimate(fraction, percent);
}

void LProgressDialog::LSink::SetIndeterminate() {
  if (dialog->showEstimate) {
    // While this is set, SetProgress leaves the two emptied texts alone.
    dialog->indeterminate_ = true;
    if (dialog->hwnd) {
      PlatformSetDlgItemText(dialog->hwnd, kProgressPercentId, u"");
      PlatformSetDlgItemText(dialog->hwnd, kProgressEstimateId, u"");
    }
  }
  dialog->PlainIndeterminate();
}

void LProgressDialog::LSink::SetDeterminate() {
  if (dialog->showEstimate) {
    dialog->indeterminate_ = false;
    // Lets the next change of percent write a new estimate without waiting out the count.
    dialog->countdown_ = 5;
  }
  dialog->PlainDeterminate();
}
