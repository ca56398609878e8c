// The classic form of the choice box: standard controls laid out in dialog
// units, the choices as radio buttons.
#include <algorithm>
#include <string>

#include "platform/Dialog.h"
#include "platform/Monitors.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/DialogItems.h"
#include "ui/window/MessageBoxDialog.h"

namespace {

// Converts horizontal dialog units to pixels for the dialog's own font, so the layout scales with
// it. Four units are one average character width; in DluY, eight units are one character height.
int32_t DluX(PlatformWindow w, int32_t x) {
  LRect r{0, 0, x, 0};
  PlatformMapDialogRect(w, &r);
  return r.right;
}

int32_t DluY(PlatformWindow w, int32_t y) {
  LRect r{0, 0, 0, y};
  PlatformMapDialogRect(w, &r);
  return r.bottom;
}

// The text's height wrapped at the width (one line at least), and the
// single-line width.
LSize Measure(PlatformGdiObject font, const std::u16string& text, int32_t width) {
  PlatformDc dc = PlatformCreateDisplayDc();
  PlatformGdiObject old = PlatformSelectObject(dc, font);
  // Empty text is measured as a space, which still yields the height of one line.
  std::u16string copy = text.empty() ? u" " : text;
  LRect r{0, 0, width, 0};
  // With DT_CALCRECT nothing is drawn; the call only extends the rectangle to the height that the
  // wrapped text needs.
  PlatformDrawText(dc, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_WORDBREAK | DT_CALCRECT);
  LSize line;
  std::u16string shown = PlatformShownText(copy);
  PlatformGetTextExtentPoint(dc, shown.data(), static_cast<int32_t>(shown.size()), &line);
  // The old font goes back before the context is deleted, so the caller's font is not left
  // selected in it.
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  return {line.cx, r.Height()};
}

PlatformWindow Item(PlatformWindow dialog, const char16_t* cls, const char16_t* text, uint32_t style, int32_t id,
                    PlatformGdiObject font) {
  // The control starts at zero size, because positions are known only after measuring; Put places
  // it later. For a child window, the menu argument carries the control id.
  PlatformWindow w = PlatformCreateWindow(0, cls, text ? text : u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                                          static_cast<uint64_t>(id), nullptr);
  if (w) PlatformSendMessage(w, WM_SETFONT, font, 0);
  return w;
}

void Put(PlatformWindow item, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (item) PlatformMoveWindow(item, x, y, w, h, false);
}

}  // namespace

void LMessageBoxDialog::OnInitDialog() {
  DisableDarkTheme();  // the classic form always has the light look
  PlatformSetWindowText(hwnd, title ? title : u"");
  const auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(hwnd, WM_GETFONT, 0, 0));
  // A dialog that uses the system font answers WM_GETFONT with 0, so the stock GUI font stands in
  // for measuring and for the controls.
  const PlatformGdiObject used = font ? font : PlatformGetStockObject(DEFAULT_GUI_FONT);
  LLogFont lf;
  PlatformGetLogFont(used, &lf);
  // A negative height counts character height and a positive one cell height. Stepping away from
  // zero enlarges both: -11 becomes -12, and 16 becomes 17.
  lf.height = lf.height < 0 ? lf.height - 1 : lf.height + 1;
  lf.weight = FW_BOLD;
  // The font belongs to this object, so one left from an earlier showing is deleted before it is
  // replaced.
  if (instructionFont) PlatformDeleteObject(instructionFont);
  instructionFont = PlatformCreateFontIndirect(lf);

  const int32_t width = DluX(hwnd, 278), margin = DluX(hwnd, 7), gap = DluY(hwnd, 4), indent = DluX(hwnd, 5);
  // The 14 units are the left and right margins of 7, leaving 264 of the 278.
  int32_t contentWidth = width - DluX(hwnd, 14);
  PlatformWindow instruction = Item(hwnd, kStaticClassName, mainInstruction, SS_NOPREFIX, kChoiceInstructionId, instructionFont);
  // The radio buttons are created in a pass of their own, ahead of any placing. The widest label
  // can still raise contentWidth, and every text below is wrapped and placed by its final value.
  for (int32_t i = 0; i < choiceCount; ++i) {
    Item(hwnd, kButtonClassName, choices[i].label, BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
         kChoiceRadioBaseId + i, used);
    const int32_t label = Measure(used, choices[i].label ? choices[i].label : u"", 0).cx;
    // Besides the label, the row needs its indent and 13 units for the radio circle.
    contentWidth = std::max(contentWidth, label + indent + DluX(hwnd, 13));
  }
  int32_t y = DluY(hwnd, 7);
  // Without an instruction its control keeps zero size and takes no room in the column.
  if (mainInstruction && *mainInstruction) {
    const int32_t h = Measure(instructionFont, mainInstruction, contentWidth).cy;
    Put(instruction, margin, y, contentWidth, h);
    y += h + 2 * gap;
  }
  if (content && *content) {
    PlatformWindow text = Item(hwnd, kStaticClassName, content, SS_NOPREFIX, kChoiceContentId, used);
    const int32_t h = Measure(used, content, contentWidth).cy;
    Put(text, margin, y, contentWidth, h);
    y += h + gap;
  }
  // The first choice is checked when no id equals defaultChoiceId; if several do, the last one
  // wins. The same index receives the focus at the end.
  int32_t checked = 0;
  for (int32_t i = 0; i < choiceCount; ++i)
    if (choices[i].id == defaultChoiceId) checked = i;
  for (int32_t i = 0; i < choiceCount; ++i) {
    PlatformWindow radio = PlatformGetDlgItem(hwnd, kChoiceRadioBaseId + i);
    Put(radio, margin + indent, y, contentWidth - indent, DluY(hwnd, 10));
    if (i == checked) PlatformSendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    y += DluY(hwnd, 10) + gap;
    if (choices[i].description && *choices[i].description) {
      // The description lines up with the label text: 5 units of indent plus 13 for the circle.
      // The same 18 units come off its width, so its right edge stays at the content's edge.
      const int32_t left = margin + indent + DluX(hwnd, 13), w = contentWidth - DluX(hwnd, 18);
      y += gap;
      const int32_t h = Measure(used, choices[i].description, w).cy;
      Put(Item(hwnd, kStaticClassName, choices[i].description, SS_NOPREFIX, kChoiceDescriptionBaseId + i, used), left,
          y, w, h);
      y += DluY(hwnd, 4) + gap + h;
    }
  }
  y += DluY(hwnd, 2);
  // The rule stays at least one pixel high even if one unit rounds down to nothing.
  Put(Item(hwnd, kStaticClassName, u"", SS_ETCHEDFRAME, kChoiceRuleId, used), margin, y, contentWidth, std::max(1, DluY(hwnd, 1)));
  y += DluY(hwnd, 1) + gap;
  Item(hwnd, kButtonClassName, u"OK", WS_TABSTOP | (hasCancelButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), IDOK, used);
  if (hasCancelButton) Item(hwnd, kButtonClassName, u"Cancel", WS_TABSTOP, IDCANCEL, used);
  const int32_t clientWidth = std::max(width, contentWidth + 2 * margin);
  // Below y come a row of 14 units for the buttons and a bottom margin of 7.
  const int32_t clientHeight = y + DluY(hwnd, 14) + DluY(hwnd, 7);
  PlaceStandardButtons(this, 0, 0, clientWidth, clientHeight);
  PlatformWindow check = Item(hwnd, kButtonClassName, checkBoxText.c_str(), BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP,
                              kChoiceCheckBoxId, used);
  // The check box shares the button row, so 50 units are kept free at the right, and 54 more when
  // there is a Cancel button. At the basic content width of 264 units that leaves it 160.
  Put(check, margin, y + DluY(hwnd, 1),
      contentWidth - DluX(hwnd, 50) - (hasCancelButton ? DluX(hwnd, 54) : 0), DluY(hwnd, 10));
  if (checkBoxChecked) PlatformSendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  // The box is created even when it is not offered, because OnOK and OnCancel read it back.
  // Hidden, it returns checkBoxChecked unchanged.
  PlatformShowWindow(check, showCheckBox ? SW_SHOWNA : SW_HIDE);

  uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(hwnd, GWL_STYLE));
  if (!hasCancelButton) style &= ~WS_SYSMENU;  // no close box either
  // Both styles are written before the frame is computed, since the outer size has to match the
  // caption and border the window will really have.
  PlatformSetWindowLong(hwnd, GWL_STYLE, style);
  PlatformSetWindowLong(hwnd, GWL_EXSTYLE, PlatformGetWindowLong(hwnd, GWL_EXSTYLE) & ~int64_t{WS_EX_CONTEXTHELP});
  LRect frame{0, 0, clientWidth, clientHeight};
  PlatformAdjustWindowRectEx(&frame, style, false, static_cast<uint32_t>(PlatformGetWindowLong(hwnd, GWL_EXSTYLE)));
  LMonitorInfo monitor;
  PlatformGetMonitorInfo(PlatformMonitorFromWindow(hwnd), &monitor);
  const LRect desk = monitor.work;
  // A dialog larger than the monitor's work area is cut to it; a smaller one is centred. At 500
  // pixels wide on a 1920 pixel desk, it starts 710 from the left.
  const int32_t w = std::min(frame.Width(), desk.Width()), h = std::min(frame.Height(), desk.Height());
  PlatformSetWindowPos(hwnd, 0, desk.left + (desk.Width() - w) / 2, desk.top + (desk.Height() - h) / 2, w, h,
                       SWP_NOZORDER | SWP_NOACTIVATE);
  if (PlatformWindow first = PlatformGetDlgItem(hwnd, kChoiceRadioBaseId + checked)) PlatformSetFocus(first);
  // Derived dialogs are called last, so they find all controls created, filled and placed.
  OnCreated(hwnd);
}

bool LMessageBoxDialog::OnOK() {
  if (usedTaskDialog) return true;
  // The radio's index leads back to the choice, so the choice ids need not relate to control ids.
  // If no radio is checked, the -1 set by Show remains.
  for (int32_t i = 0; i < choiceCount; ++i) {
    if (PlatformIsDlgButtonChecked(hwnd, kChoiceRadioBaseId + i) == BST_CHECKED) {
      result = choices[i].id;
      break;
    }
  }
  checkBoxChecked = PlatformIsDlgButtonChecked(hwnd, kChoiceCheckBoxId) == BST_CHECKED;
  return true;
}

bool LMessageBoxDialog::OnCancel() {
  // A task dialog has none of these controls, so there is nothing to read.
  if (usedTaskDialog) return true;
  if (!cancellable) return false;
  // Only the check box is taken over. The result is left alone, so the -1 from Show stands for the
  // cancellation.
  checkBoxChecked = PlatformIsDlgButtonChecked(hwnd, kChoiceCheckBoxId) == BST_CHECKED;
  return true;
}
