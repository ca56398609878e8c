/*
 * Runs a modal dialog built in memory from a table and writes the edited line back into the
 * caller's buffer. The two entry functions fill a dialog object on the stack with borrowed
 * pointers and pass it to Run, which returns how the dialog ended. OnInitDialog moves those
 * settings into the controls, and OnOK checks the typed text before copying it out. The buffer is
 * written just on an accepted OK, so Cancel leaves the start value as it was.
 */
#include "ui/window/TextInputDialog.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// In dialog units. The buttons start at 29, 86 and 143 and are 50 wide, so they stand 7 apart and
// end at 193, 7 short of the right edge.
constexpr int16_t kWidth = 200, kHeight = 66;

int64_t Run(LTextInputDialog* dialog, PlatformWindow owner) {
  // The -1 differs from IDOK, so without a buffer both callers report false and no dialog opens.
  if (!dialog->text) return -1;
  const LDialogTableItem items[] = {
      {kStaticClassName, kTextInputLabel, u"Put your text here:", kChild | SS_LEFT, 0, 7, 7, kWidth - 14, 8},
      {kEditClassName, kTextInputEdit, u"", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 18, kWidth - 14, 12},
      {kStaticClassName, 103, u"", kChild | SS_LEFT, 0, 7, 32, 10, 8},
      {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kWidth - 171, 45, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, kWidth - 114, 45, 50, 14},
      {kButtonClassName, IDHELP, u"Help", kChild | WS_TABSTOP, 0, kWidth - 57, 45, 50, 14},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  table.exStyle = WS_EX_CONTEXTHELP;
  table.cx = kWidth;
  table.cy = kHeight;
  table.caption = u"Enter your text";
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  // This dialog never wears the dark theme.
  dialog->DisableDarkTheme();
  return PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                        reinterpret_cast<int64_t>(dialog));
}

}  // namespace

void LTextInputDialog::OnInitDialog() {
  PlatformSetWindowText(hwnd, title);
  if (label) {
    PlatformSetDlgItemText(hwnd, kTextInputLabel, label);
  } else {
    const std::u16string withColon = std::u16string(title) + u":";
    PlatformSetDlgItemText(hwnd, kTextInputLabel, withColon.c_str());
  }
  if (!helpTopic) {
    // The template asks for the caption's help button in every case; without a topic it is taken
    // off again.
    PlatformSetWindowLong(hwnd, GWL_EXSTYLE, PlatformGetWindowLong(hwnd, GWL_EXSTYLE) & ~int64_t{WS_EX_CONTEXTHELP});
  }
  // The prompt shows also while the edit has the focus.
  if (cueText) PlatformSendDlgItemMessage(hwnd, kTextInputEdit, EM_SETCUEBANNER, 1, reinterpret_cast<int64_t>(cueText));
  PlatformSendDlgItemMessage(hwnd, kTextInputEdit, EM_LIMITTEXT, kTextInputCapacity - 1, 0);
  PlatformSetDlgItemText(hwnd, kTextInputEdit, text);
  // Everything is selected, so that typing replaces the start value.
  PlatformSendDlgItemMessage(hwnd, kTextInputEdit, EM_SETSEL, 0, -1);
  PlatformSetDlgItemText(hwnd, IDOK, okText);
  CenterOnParent(hwnd);
  LRect client{};
  PlatformGetClientRect(hwnd, &client);
  Layout(0, 0, client.right, client.bottom);
}

void LTextInputDialog::Layout(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!helpTopic) PlatformShowWindow(PlatformGetDlgItem(hwnd, IDHELP), SW_HIDE);
  LWindow::Layout(x, y, width, height);
}

bool LTextInputDialog::OnOK() {
  char16_t typed[kTextInputCapacity] = {};
  PlatformGetDlgItemText(hwnd, kTextInputEdit, typed, kTextInputCapacity);
  typed[kTextInputCapacity - 1] = 0;
  if (!typed[0] && emptyError) {
    ShowBalloonTipOnItem(hwnd, &balloon, kTextInputEdit, emptyError, TTI_WARNING, nullptr);
    return false;
  }
  // The count takes in the NUL: "ab" copies three units and leaves the rest of the buffer as it
  // was.
  std::char_traits<char16_t>::copy(text, typed, std::char_traits<char16_t>::length(typed) + 1);
  return true;
}

void LTextInputDialog::OnHelp() { OpenHelpTopic(helpTopic ? helpTopic : u"index"); }

bool ShowTextInputDialog(char16_t* text, const char16_t* title, PlatformWindow owner, const char16_t* label,
                         const char16_t* helpTopic) {
  LTextInputDialog dialog;
  dialog.text = text;
  // OnInitDialog may build a std::u16string from the title, which must not get a null pointer.
  dialog.title = title ? title : u"";
  dialog.label = label;
  dialog.helpTopic = helpTopic;
  return Run(&dialog, owner) == IDOK;
}

bool AskPresetName(char16_t* text, PlatformWindow owner, const char16_t* helpTopic) {
  LTextInputDialog dialog;
  dialog.text = text;
  dialog.title = u"Enter User Preset Name";
  dialog.label = u"User Preset:";
  dialog.helpTopic = helpTopic;
  dialog.cueText = u"Input preset name here";
  dialog.okText = u"Save";
  dialog.emptyError = u"Please provide a preset name.";
  const bool ok = Run(&dialog, owner) == IDOK;
  // A warning may still be up when the dialog is cancelled, so the balloon is destroyed after
  // either ending.
  DestroyBalloonTip(&dialog.balloon);
  return ok;
}
