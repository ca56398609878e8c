/*
 * Builds a dialog of effect options at run time from a list of option records.
 * RunBatchEffectOptionsDialog registers an empty dialog template once and runs it modally;
 * OnInitDialog then creates the controls row by row, with a running y in dialog units, and finally
 * fits the window to them. The dialog keeps a reference to the caller's options, which must
 * therefore outlive it.
 */
#include "effectsui/BatchEffectOptionsDialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/window/DialogRunners.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// The height of 40 is only a start value, replaced once the rows are known. The width of 200 is
// repeated as a number in OnInitDialog and must agree with it.
const LDialogTable kTable[] = {
    {kBatchOptionsTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME, 0, 0, 0, 200, 40, u"",
     0, nullptr, 0},
};

// Dialog units to pixels of the dialog.
LRect Pixels(PlatformWindow dialog, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The rectangle holds edges, not a size, so w and h are added before the mapping.
  LRect r{x, y, x + w, y + h};
  PlatformMapDialogRect(dialog, &r);
  return r;
}

class LBatchEffectOptionsDialog : public LWindow {
 public:
  LBatchEffectOptionsDialog(const char16_t* name, const std::vector<LBatchOption>& options)
      : name(name ? name : u""), options(options) {}

  void OnInitDialog() override {
    PlatformSetWindowText(hwnd, name.c_str());
    // The label column is as wide as the widest label (4 units a character).
    int32_t labelWidth = 0;
    for (const LBatchOption& o : options)
      if (o.kind != LBatchOption::kCheck)
        labelWidth = std::max(labelWidth, static_cast<int32_t>(o.label.size() + 1) * 4);
    // Labels take one more character for the colon: "Strength" needs (8 + 1) * 4 = 36 units. Its
    // control then starts at 7 + 36 + 4 = 47 and has 186 - 36 - 4 = 146 units left. Check boxes
    // carry their own text and use the full width.
    const int32_t inner = 200 - 14;
    int32_t y = 7;
    for (const LBatchOption& o : options) {
      const auto id = static_cast<int32_t>(o.controlId);
      if (o.kind != LBatchOption::kCheck) {
        const std::u16string label = o.label + u":";
        // The label takes the id after its control's, so option ids must leave the next number
        // free.
        Make(kStaticClassName, id + 1, label.c_str(), kChild | SS_LEFT, 7, y + 2, labelWidth, 10);
      }
      const int32_t x = 7 + labelWidth + 4, rest = inner - labelWidth - 4;
      switch (o.kind) {
        case LBatchOption::kCheck: {
          Make(kButtonClassName, id, o.label.c_str(), kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 7, y,
               inner, 15);
          // The value behind checkValue wins when there is one; parameterFlag counts only without
          // it.
          SetCheckBox(this, id, (o.checkValue ? *o.checkValue != 0 : o.parameterFlag) ? 1 : 0);
          y += 15 + 4;
          break;
        }
        case LBatchOption::kSlider: {
          const PlatformWindow slider = Make(kTrackbarClassName, id, u"", kChild | WS_TABSTOP, x, y, rest, 15);
          PlatformSendMessage(slider, TBM_SETRANGEMIN, 0, 0);
          PlatformSendMessage(slider, TBM_SETRANGEMAX, 0, 10000);
          PlatformSendMessage(slider, TBM_SETTICFREQ, 50, 0);
          // Set after the range, because a trackbar holds its position within the range in force.
          PlatformSendMessage(slider, TBM_SETPOS, 1, o.sliderPosition);
          y += 15 + 4;
          break;
        }
        case LBatchOption::kList: {
          // The height of 100 includes the dropped list; the closed box still takes a normal row.
          const PlatformWindow list = Make(kComboBoxClassName, id, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                           x, y, (200 - 14 - labelWidth) / 2 + 16, 100);
          int64_t selected = 0;
          for (size_t i = 0; i < o.entries.size(); ++i) {
            PlatformSendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(o.entries[i].text.c_str()));
            PlatformSendMessage(list, CB_SETITEMDATA, i, o.entries[i].value);
            // Without a match the first entry stays selected; if several entries have the current
            // value, the last one wins.
            if (o.current && o.entries[i].value == *o.current) selected = static_cast<int64_t>(i);
          }
          PlatformSendMessage(list, CB_SETCURSEL, static_cast<uint64_t>(selected), 0);
          y += 15 + 4;
          break;
        }
        case LBatchOption::kCustom: {
          const PlatformWindow control = Make(kLpcClassName, id, u"", kChild, x, y, rest, 14);
          // Fills the empty host window; without a callback the row stays blank.
          if (o.makeCustom) o.makeCustom(control);
          y += 15 + 4;
          break;
        }
        case LBatchOption::kRadio: {
          // Without a current value, the entry with value 0 is chosen, if there is one.
          const int64_t chosen = o.current ? *o.current : 0;
          int32_t row = y;
          for (const LBatchOptionEntry& e : o.entries) {
            Make(kButtonClassName, e.controlId, e.text.c_str(), kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, x, row, rest,
                 10);
            DarkThemeRadioButton(this, e.controlId);
            SetCheckBox(this, e.controlId, e.value == chosen ? 1 : 0);
            row += 10;
          }
          // Buttons stand 10 units apart, but the row is never lower than the others: from y = 7
          // three entries lead to 37 + 4 = 41, a single one to 22 + 4 = 26.
          y = std::max(row, y + 15) + 4;
          break;
        }
      }
    }
    // Id 1 is the standard OK command, which the Enter key triggers; only the caption is changed
    // to "Close" afterwards.
    Make(kButtonClassName, 1, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 200 - 7 - 50, y, 50, 14);
    PlatformSetDlgItemText(hwnd, 1, u"Close");
    DarkThemeButton(this, 1);
    // The client area holds the rows, the button and a margin.
    LRect client = Pixels(hwnd, 0, 0, 200, y + 14 + 7);
    LRect outer{0, 0, client.right, client.bottom};
    // Adds the caption and frame around the client area. Left and top can become negative, so the
    // size is taken from the differences.
    PlatformAdjustWindowRectEx(&outer, static_cast<uint32_t>(PlatformGetWindowLong(hwnd, GWL_STYLE)), false, 0);
    PlatformSetWindowPos(hwnd, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                         SWP_NOMOVE | SWP_NOZORDER);
    // Comes last, since centring needs the final size.
    CenterOnParent(hwnd);
  }

  // A check box row is dark-themed when it is made; a slider's tip shows
  // its value.
  PlatformWindow Make(const char16_t* cls, int32_t id, const char16_t* text, uint32_t style, int32_t x, int32_t y,
                      int32_t w, int32_t h) {
    const LRect r = Pixels(hwnd, x, y, w, h);
    const PlatformWindow control = PlatformCreateWindow(0, cls, text, style, r.left, r.top, r.right - r.left,
                                                        r.bottom - r.top, hwnd, static_cast<uint64_t>(id), nullptr);
    // Compares the pointer, not the text, so callers must pass kButtonClassName itself. The low
    // four bits hold the button type; the mask keeps BS_MULTILINE from spoiling the match.
    if (cls == kButtonClassName && (style & 0xF) == BS_AUTOCHECKBOX) DarkThemeCheckBox(this, id);
    return control;
  }

  std::u16string name;
  const std::vector<LBatchOption>& options;
};

}  // namespace

bool RunBatchEffectOptionsDialog(PlatformWindow parent, const char16_t* effectName,
                                 const std::vector<LBatchOption>& options) {
  // Runs once per process and keeps the result, so a failed registration also fails later calls.
  static const bool tables = [] {
    int32_t clash = 0;
    return PlatformAddDialogTables(kTable, 1, &clash);
  }();
  if (!tables) return false;
  // The class must exist before OnInitDialog creates a custom row with it.
  RegisterLpcWindowClass();
  LBatchEffectOptionsDialog dialog(effectName, options);
  return RunResourceDialogModal(&dialog, parent, kBatchOptionsTemplate);
}
