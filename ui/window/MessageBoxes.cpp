/*
 * Asks the program's simple questions with a task dialog where the system has one, and otherwise
 * with the classic message box. The classic box cannot take custom button texts or a check box, so
 * thread hooks alter it while it opens. A record on the caller's stack carries the texts and the
 * check state to the hooks through g_plain or g_check, which are set only while the box runs.
 * ShowSystemModalYesNo goes to the classic box directly.
 */
#include "ui/window/MessageBoxes.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/UserConfirmation.h"
#include "app/diagnostics/ReportServices.h"
#include "platform/Dialog.h"
#include "platform/ModuleBinder.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/MessageBoxPlacement.h"

namespace {

constexpr int32_t kCheckBoxId = 100;
constexpr size_t kCheckTextWidth = 112;

PlatformTaskDialogIndirectProc BoundTaskDialog() {
  // Looked up on every call: a module registered later (a test's, without
  // task dialogs) takes effect at once. Loading a loaded module is a lookup.
  return reinterpret_cast<PlatformTaskDialogIndirectProc>(
      PlatformGetModuleProc(PlatformLoadModule("comctl32.dll"), "TaskDialogIndirect"));
}

// The classic form's hook record: one box of each kind at a time.
struct LRelabel {
  // The list must end with a record whose text is null, because Relabel counts up to it.
  const LTaskDialogButton* buttons = nullptr;
  bool checkMode = false;
  // Nonzero while the hook is still installed; the hook function sets it to 0 after its one use.
  uint64_t cbtHook = 0;
  // Check-box boxes.
  const char16_t* checkText = nullptr;
  bool checked = false;
  PlatformWindow checkBox = 0;
  uint64_t callHook = 0;
};
// Hook functions receive no caller data, so these globals are their only way to the record.
LRelabel* g_plain = nullptr;
LRelabel* g_check = nullptr;

// Puts the caller's texts on the box's buttons. If one is too wide, all buttons get one common
// width and are laid out again in a row, and the box grows if that row does not fit.
void Relabel(PlatformWindow box, const LRelabel& r) {
  int32_t n = 0;
  while (r.buttons[n].text) ++n;
  if (n == 0) return;
  std::vector<LSize> sizes(static_cast<size_t>(n));
  PlatformDc dc = PlatformCreateDisplayDc();
  // Texts are measured in the box's own font; the context's default font would give other widths.
  PlatformSelectObject(dc, static_cast<PlatformGdiObject>(PlatformSendMessage(box, WM_GETFONT, 0, 0)));
  int32_t common = 0;
  bool replace = false;
  for (int32_t i = 0; i < n; ++i) {
    PlatformWindow b = PlatformGetDlgItem(box, r.buttons[i].id);
    // A button the box does not have is skipped here and again when placing.
    if (!b) continue;
    PlatformSetWindowText(b, r.buttons[i].text);
    LRect rect;
    PlatformGetWindowRect(b, &rect);
    std::u16string shown = PlatformShownText(r.buttons[i].text);
    LSize text;
    PlatformGetTextExtentPoint(dc, shown.data(), static_cast<int32_t>(shown.size()), &text);
    if (text.cx > rect.Width()) {
      // The extra 12 pixels are padding: a text 90 wide on a button 75 wide makes the common width
      // 102.
      common = std::max(common, text.cx + 12);
      replace = true;
    }
    sizes[static_cast<size_t>(i)] = {text.cx, rect.Height()};
  }
  PlatformDeleteDc(dc);
  // If every text fits, the system's own layout stays untouched.
  if (!replace) return;
  LRect client;
  PlatformGetClientRect(box, &client);
  // The row ends 5 pixels before the right edge. Two buttons of 102 in a client area of 300 start
  // at 83, and the second ends at 295.
  int32_t x = client.Width() - n * (common + 8) + 3;
  // Three buttons of 102 in 300 pixels would start at -27. The client area is then widened to 337
  // and the row starts at 5.
  if (x < 0) {
    LRect outer;
    PlatformGetWindowRect(box, &outer);
    LRect wanted{0, 0, n * (common + 8) + 7, client.Height() + 5 + sizes[0].cy};
    PlatformAdjustWindowRectEx(&wanted, static_cast<uint32_t>(PlatformGetWindowLong(box, GWL_STYLE)), false,
                               static_cast<uint32_t>(PlatformGetWindowLong(box, GWL_EXSTYLE)));
    PlatformSetWindowPos(box, 0, outer.left, outer.top, wanted.Width(), wanted.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    PlatformGetClientRect(box, &client);
    x = 5;
  }
  for (int32_t i = 0; i < n; ++i) {
    PlatformWindow b = PlatformGetDlgItem(box, r.buttons[i].id);
    if (!b) continue;
    const int32_t h = sizes[static_cast<size_t>(i)].cy;
    // In check mode the row sits 20 pixels higher, leaving the strip beneath it for the check box.
    PlatformSetWindowPos(b, 0, x, client.Height() - h - (r.checkMode ? 32 : 12), common, h,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    x += common + 8;
  }
}

int64_t PlainHook(int32_t code, uint64_t wparam, int64_t lparam) {
  // At activation the box and its buttons already exist, so they can be relabelled. Removing the
  // hook right away keeps later activations, of this or another window, from repeating the work.
  if (code == HCBT_ACTIVATE && g_plain && g_plain->cbtHook) {
    Relabel(static_cast<PlatformWindow>(wparam), *g_plain);
    PlatformUnhookWindowsHook(g_plain->cbtHook);
    g_plain->cbtHook = 0;
    return 0;
  }
  (void)lparam;
  return 0;
}

int64_t CheckCbtHook(int32_t code, uint64_t wparam, int64_t) {
  if (code == HCBT_ACTIVATE && g_check && g_check->cbtHook) {
    Relabel(static_cast<PlatformWindow>(wparam), *g_check);
    PlatformUnhookWindowsHook(g_check->cbtHook);
    g_check->cbtHook = 0;
  }
  return 0;
}

// Makes the box taller by the text's height plus 14 and puts the check box into the new strip, 5
// pixels above the bottom. For text 16 high, the box grows by 30 and the check box starts 21 above
// the client's bottom edge.
void AddCheckBox(PlatformWindow box, LRelabel* r) {
  PlatformDc dc = PlatformCreateDisplayDc();
  auto font = static_cast<PlatformGdiObject>(PlatformSendDlgItemMessage(box, kMessageBoxTextId, WM_GETFONT, 0, 0));
  PlatformSelectObject(dc, font ? font : PlatformGetStockObject(DEFAULT_GUI_FONT));
  std::u16string shown = PlatformShownText(r->checkText);
  LSize text;
  PlatformGetTextExtentPoint(dc, shown.data(), static_cast<int32_t>(shown.size()), &text);
  PlatformDeleteDc(dc);
  LRect outer, client;
  PlatformGetWindowRect(box, &outer);
  PlatformSetWindowPos(box, 0, 0, 0, std::max(outer.Width(), text.cx), outer.Height() + text.cy + 14,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlatformGetClientRect(box, &client);
  r->checkBox = PlatformCreateWindow(0, kButtonClassName, r->checkText, WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                                     BS_AUTOCHECKBOX, client.left + 7, client.bottom - text.cy - 5,
                                     client.Width() - 7, text.cy, box, kCheckBoxId, nullptr);
  // If creation fails, checked keeps its starting value, and that is what the caller gets back.
  if (!r->checkBox) return;
  PlatformSendMessage(r->checkBox, WM_SETFONT, font, 0);
  PlatformSendMessage(r->checkBox, BM_SETCHECK, r->checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int64_t CheckCallHook(int32_t, uint64_t, int64_t lparam) {
  auto* info = reinterpret_cast<const LCallWndProcInfo*>(lparam);
  if (!info || !g_check) return 0;
  // WM_INITDIALOG comes before the activation that triggers Relabel, so the box already has its
  // final strip when the buttons are placed. The checkBox test keeps a later dialog's message from
  // adding a second one.
  if (info->message == WM_INITDIALOG && !g_check->checkBox) {
    AddCheckBox(info->window, g_check);
  } else if (info->message == WM_COMMAND && (info->wparam & 0xFFFF) == kCheckBoxId && g_check->checkBox) {
    // An automatic check box changes its state before it notifies its parent, so this reads the
    // new state. It is stored at once because the control is gone when the message box returns.
    g_check->checked = PlatformSendMessage(g_check->checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  return 0;
}

int32_t ClassicBox(PlatformWindow owner, const char16_t* text, const char16_t* caption,
                   const LTaskDialogButton* buttons, uint32_t type) {
  LRelabel record;
  record.buttons = buttons;
  g_plain = &record;
  record.cbtHook = PlatformSetWindowsHook(WH_CBT, &PlainHook);
  int32_t result = PlatformMessageBox(owner, text, caption, type);
  // This covers a box that was never activated. Otherwise PlainHook has already removed the hook
  // and cleared the field.
  if (record.cbtHook) PlatformUnhookWindowsHook(record.cbtHook);
  g_plain = nullptr;
  return result;
}

// The caller's buttons with the closing null record.
std::vector<LTaskDialogButton> Terminated(const LTaskDialogButton* buttons, int32_t count) {
  // A negative count is taken as 0. The list then holds only the closing record, and Relabel
  // leaves the standard texts.
  std::vector<LTaskDialogButton> list(buttons, buttons + std::max(count, 0));
  list.push_back({0, nullptr});
  return list;
}

bool ConfirmWithBox(const char16_t* text, const char16_t* caption) {
  return AskYesNo(0, text, caption, u"&Yes", u"&No");
}

}  // namespace

int32_t ShowMessageBox(PlatformWindow owner, const char16_t* text, const char16_t* caption,
                       const LTaskDialogButton* buttons, int32_t count, uint16_t icon, uint32_t type,
                       int32_t defaultId) {
  if (PlatformTaskDialogIndirectProc taskDialog = BoundTaskDialog()) {
    LTaskDialogConfig c;
    c.owner = owner;
    // Bit 0 of type is set in MB_OKCANCEL but not in MB_YESNO, so a yes/no box cannot be dismissed
    // without an answer.
    c.flags = TDF_POSITION_RELATIVE_TO_WINDOW | ((type & 1) ? TDF_ALLOW_DIALOG_CANCELLATION : 0);
    c.windowTitle = caption;
    c.mainIcon = icon;
    c.content = text;
    c.buttons = buttons;
    c.buttonCount = count;
    c.defaultButton = defaultId;
    c.callback = &MessageBoxPlacementCallback;
    int32_t chosen = 0;
    // A task dialog that fails to open gives 0, which is no button's id.
    return taskDialog(&c, &chosen, nullptr, nullptr) == kTaskDialogOk ? chosen : 0;
  }
  std::vector<LTaskDialogButton> list = Terminated(buttons, count);
  // Here type alone decides which buttons exist, and the caller's ids must match them to be
  // relabelled. The icon also comes from type, and defaultId has no effect.
  return ClassicBox(owner, text, caption, list.data(), type);
}

int32_t ShowMessageBoxWithCheck(PlatformWindow owner, const char16_t* text, const char16_t* caption,
                                const char16_t* checkText, bool* checked, const LTaskDialogButton* buttons,
                                int32_t count, uint32_t type) {
  if (PlatformTaskDialogIndirectProc taskDialog = BoundTaskDialog()) {
    LTaskDialogConfig c;
    c.owner = owner;
    c.flags = TDF_POSITION_RELATIVE_TO_WINDOW | ((type & 1) ? TDF_ALLOW_DIALOG_CANCELLATION : 0) |
              (checked && *checked ? TDF_VERIFICATION_FLAG_CHECKED : 0);
    c.windowTitle = caption;
    c.mainIcon = TD_INFORMATION_ICON;
    c.content = text;
    c.buttons = buttons;
    c.buttonCount = count;
    c.verificationText = checkText;
    c.callback = &MessageBoxPlacementCallback;
    int32_t chosen = 0, verification = 0;
    if (taskDialog(&c, &chosen, nullptr, &verification) != kTaskDialogOk) return 0;
    // The check state is handed back whichever button closed the dialog, but stays untouched if
    // the dialog failed.
    if (checked) *checked = verification == 1;
    return chosen;
  }
  // One check-box box at a time: a second one is no answer.
  if (g_check) return 0;
  std::vector<LTaskDialogButton> list = Terminated(buttons, count);
  LRelabel record;
  record.buttons = list.data();
  record.checkMode = true;
  record.checkText = checkText ? checkText : u"";
  record.checked = checked && *checked;
  // The record has to be complete and published before the hooks go in, as they can run as soon as
  // the box is being created.
  g_check = &record;
  std::u16string body = text ? text : u"";
  // Wide enough for the check box under it.
  if (body.size() < kCheckTextWidth) body.append(kCheckTextWidth - body.size(), u' ');
  record.callHook = PlatformSetWindowsHook(WH_CALLWNDPROC, &CheckCallHook);
  record.cbtHook = PlatformSetWindowsHook(WH_CBT, &CheckCbtHook);
  int32_t result = PlatformMessageBox(owner, body.c_str(), caption, type);
  if (record.callHook) PlatformUnhookWindowsHook(record.callHook);
  // CheckCbtHook clears this field after its one use, whereas the call hook stays in place for the
  // whole life of the box.
  if (record.cbtHook) PlatformUnhookWindowsHook(record.cbtHook);
  if (checked) *checked = record.checked;
  if (record.checkBox && PlatformIsWindow(record.checkBox)) PlatformDestroyWindow(record.checkBox);
  g_check = nullptr;
  return result;
}

void ShowInfoBox(PlatformWindow owner, const char16_t* text, const char16_t* caption) {
  const LTaskDialogButton ok[] = {{IDOK, u"OK"}};
  ShowMessageBox(owner, text, caption, ok, 1, TD_INFORMATION_ICON, MB_OKCANCEL | MB_ICONINFORMATION, 0);
}

void ShowWarningBox(PlatformWindow owner, const char16_t* text, const char16_t* caption) {
  const LTaskDialogButton ok[] = {{IDOK, u"OK"}};
  ShowMessageBox(owner, text, caption, ok, 1, TD_WARNING_ICON, MB_OKCANCEL | MB_ICONWARNING, 0);
}

void ShowErrorBox(PlatformWindow owner, const char16_t* text, const char16_t* caption) {
  const LTaskDialogButton ok[] = {{IDOK, u"OK"}};
  ShowMessageBox(owner, text, caption, ok, 1, TD_ERROR_ICON, MB_OKCANCEL | MB_ICONERROR, 0);
}

bool AskYesNo(PlatformWindow owner, const char16_t* text, const char16_t* caption, const char16_t* yesText,
              const char16_t* noText) {
  const LTaskDialogButton buttons[] = {{IDYES, yesText}, {IDNO, noText}};
  // Any result other than IDYES counts as no, including the 0 of a dialog that could not be shown.
  return ShowMessageBox(owner, text, caption, buttons, 2, TD_INFORMATION_ICON, MB_ICONQUESTION | MB_YESNO, 0) ==
         IDYES;
}

bool ShowSystemModalYesNo(const char16_t* text, const char16_t* caption, const char16_t* yesText,
                          const char16_t* noText) {
  // ClassicBox is called without Terminated here, so the array carries its own closing record.
  const LTaskDialogButton buttons[] = {{IDYES, yesText}, {IDNO, noText}, {0, nullptr}};
  return ClassicBox(0, text, caption, buttons,
                    MB_TOPMOST | MB_SETFOREGROUND | MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// Installs the two question functions as handlers, so code that asks through those hooks gets
// these boxes. The confirmation one has no owner window and uses fixed button texts.
void RegisterMessageBoxQuestions() {
  SetConfirmHandler(&ConfirmWithBox);
  SetYesNoQuestion(&ShowSystemModalYesNo);
}
