/*
 * Builds the custom resolution and frame-rate windows from item tables in memory and runs them
 * modally, handing values back only after OK. One resolution class serves two modes: with the
 * ratio checkbox an edit change recalculates the other field at once, while with a fixed ratio
 * pair it starts a timer and the other field follows at the tick. Writes to the up-down controls
 * come back as edit changes, which echo_, inInitDialog and the test for equal values are there to
 * absorb. The dialog objects live on the stack, and their public fields are read after the window
 * has closed.
 */
#include "exportui/CustomSizeDialogs.h"

#include <iterator>
#include <vector>

#include "exportui/CustomSizeRules.h"
#include "exportui/FormatTexts.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/UpDown.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint64_t kFollowTimer = 100;

// The up-down control takes its position from the text of its buddy edit, so typed digits count
// without a further step.
int32_t SpinValue(PlatformWindow dialog, int32_t id) {
  int32_t failed = 0;
  return static_cast<int32_t>(PlatformSendDlgItemMessage(dialog, id, UDM_GETPOS32, 0, reinterpret_cast<int64_t>(&failed)));
}

// An equal value is not written, because a write can raise another EN_CHANGE and with it another
// round of following.
void SetSpinIfDifferent(PlatformWindow dialog, int32_t id, int32_t value) {
  if (SpinValue(dialog, id) != value) PlatformSendDlgItemMessage(dialog, id, UDM_SETPOS32, 0, value);
}

class LCustomResolutionDialog final : public LWindow {
 public:
  LCustomResolutionDialog(double ratio, int32_t x, int32_t y, int32_t width, int32_t height)
      : aspectRatio(ratio), width(width), height(height), ratioX(x), ratioY(y), follower_(x, y) {}
  ~LCustomResolutionDialog() override { DestroyBalloonTip(&balloon_); }

  bool Fixed() const { return ratioX != 0 && ratioY != 0; }

  void OnInitDialog() override {
    // These dialogs are always drawn in the classic light style.
    DisableDarkTheme();
    echo_ = true;
    InitSpinControl(this, kCustomWidthSpinId, 1, 65535, 1);
    InitSpinControl(this, kCustomHeightSpinId, 1, 65535, 1);
    PlatformSendDlgItemMessage(hwnd, kCustomWidthSpinId, UDM_SETPOS32, 0, width);
    PlatformSendDlgItemMessage(hwnd, kCustomHeightSpinId, UDM_SETPOS32, 0, height);
    const bool keep = aspectRatio != 0;
    PlatformCheckDlgButton(hwnd, kCustomKeepAspectId, keep ? 1 : 0);
    PlatformShowWindow(PlatformGetDlgItem(hwnd, kCustomKeepAspectId), keep ? SW_SHOW : SW_HIDE);
    if (Fixed()) {
      const bool widthLarger = ratioX > ratioY;
      const int32_t big = widthLarger ? ratioX : ratioY, small = widthLarger ? ratioY : ratioX;
      const int32_t bigSpin = widthLarger ? kCustomWidthSpinId : kCustomHeightSpinId;
      const int32_t otherSpin = widthLarger ? kCustomHeightSpinId : kCustomWidthSpinId;
      // The upper limits keep the ratio exactly. For 2:1 the smaller side may reach 1 * 65535 / 2
      // = 32767 and the larger 2 * 32767 / 1 = 65534; 65535 would have no whole partner. The
      // products are 64-bit because they can exceed 32 bits.
      const int64_t otherMax = int64_t{small} * 65535 / big;
      const int64_t bigMax = int64_t{big} * otherMax / small;
      PlatformSendDlgItemMessage(hwnd, otherSpin, UDM_SETRANGE32, static_cast<uint64_t>(small), otherMax);
      PlatformSendDlgItemMessage(hwnd, bigSpin, UDM_SETRANGE32, static_cast<uint64_t>(big), bigMax);
      const int32_t other = widthLarger ? height : width, larger = widthLarger ? width : height;
      // A start size out of range moves both fields together, so the pair lands on the ratio: with
      // 2:1, 0 x 0 becomes 2 x 1 and 70000 x 35000 becomes 65534 x 32767.
      if (other > otherMax || larger > bigMax) {
        PlatformSendDlgItemMessage(hwnd, otherSpin, UDM_SETPOS32, 0, otherMax);
        PlatformSendDlgItemMessage(hwnd, bigSpin, UDM_SETPOS32, 0, bigMax);
      } else if (other <= 0 || larger < big) {
        PlatformSendDlgItemMessage(hwnd, otherSpin, UDM_SETPOS32, 0, small);
        PlatformSendDlgItemMessage(hwnd, bigSpin, UDM_SETPOS32, 0, big);
      }
    }
    CenterOnParent(hwnd);
    echo_ = false;
  }

  void FollowWidth() {
    // Set before the write, because a changed text sends EN_CHANGE back while the write is still
    // running; OnCommand then clears the flag and leaves the width alone.
    echo_ = true;
    SetSpinIfDifferent(hwnd, kCustomHeightSpinId, KeptAspectHeight(SpinValue(hwnd, kCustomWidthSpinId), aspectRatio));
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    const bool widthTyped = id == kCustomWidthEditId && code == EN_CHANGE;
    const bool heightTyped = id == kCustomHeightEditId && code == EN_CHANGE;
    // Each change starts the timer anew, so the tick comes after a pause in typing and not in the
    // middle of a number. inInitDialog holds off the writes made by OnInitDialog.
    if (Fixed() && (widthTyped || heightTyped) && !inInitDialog) {
      // The follower is given 0 as the time here and kFixedRatioPauseMs at the tick, so by its
      // count the pause has then just passed; the window timer does the real waiting.
      follower_.Typed(heightTyped, 0);
      PlatformSetWindowTimer(hwnd, kFollowTimer, static_cast<uint32_t>(kFixedRatioPauseMs));
    }
    if (!Checkbox()) return;
    if (id == kCustomKeepAspectId) {
      FollowWidth();
    } else if (widthTyped || heightTyped) {
      if (echo_) {
        echo_ = false;
        return;
      }
      if (widthTyped) {
        FollowWidth();
      } else {
        echo_ = true;
        SetSpinIfDifferent(hwnd, kCustomWidthSpinId, KeptAspectWidth(SpinValue(hwnd, kCustomHeightSpinId), aspectRatio));
      }
    }
  }

  bool Checkbox() const { return aspectRatio != 0 && PlatformIsDlgButtonChecked(hwnd, kCustomKeepAspectId) != 0; }

  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == WM_TIMER && wparam == kFollowTimer) {
      int32_t w = SpinValue(hwnd, kCustomWidthSpinId), h = SpinValue(hwnd, kCustomHeightSpinId);
      // With 2:1 and 2001 typed as the width, the tick sets the height to 1000. That write is an
      // edit change too, so the next tick counts from the height and sets the width to 2000; after
      // that both agree and Tick returns false.
      if (follower_.Tick(kFixedRatioPauseMs, &w, &h)) {
        SetSpinIfDifferent(hwnd, kCustomWidthSpinId, w);
        SetSpinIfDifferent(hwnd, kCustomHeightSpinId, h);
      }
      return 1;
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }

  bool OnOK() override {
    width = SpinValue(hwnd, kCustomWidthSpinId);
    height = SpinValue(hwnd, kCustomHeightSpinId);
    char16_t message[260];
    // OK can come before the tick, with the other field not yet adjusted, so the check runs on the
    // values as they stand.
    const LSizeField field = CheckCustomResolution(width, height, ratioX, ratioY, message);
    if (field == LSizeField::kNone) {
      PlatformKillWindowTimer(hwnd, kFollowTimer);
      return true;
    }
    // The value of LSizeField serves as the item id, so its members must match the ids of this
    // dialog.
    ShowBalloonTipOnItem(hwnd, &balloon_, static_cast<int32_t>(field), message, TTI_WARNING, nullptr);
    return false;
  }

  void OnHelp() override { OpenHelpTopic(Fixed() ? u"resolutionfixedaspect" : u"resolution"); }

  double aspectRatio;
  int32_t width, height, ratioX, ratioY;

 private:
  LFixedRatioFollower follower_;
  LBalloonTip balloon_;
  bool echo_ = false;
};

class LCustomFrameRateDialog final : public LWindow {
 public:
  LCustomFrameRateDialog(double r, bool hide) : rate(r), hideConstant(hide) {}

  void OnInitDialog() override {
    // These dialogs are always drawn in the classic light style.
    DisableDarkTheme();
    PlatformSendDlgItemMessage(hwnd, kCustomRateSpinId, UDM_SETRANGE32, 1, 144);
    PlatformSetDlgItemText(hwnd, kCustomRateEditId, RateEntry("%.3f", rate).c_str());
    if (hideConstant) {
      PlatformShowWindow(PlatformGetDlgItem(hwnd, kCustomConstantId), SW_HIDE);
      // OnOK does not read the hidden box, so this value is the result.
      constant = true;
    }
    CenterOnParent(hwnd);
  }

  bool OnOK() override {
    char16_t text[64] = {};
    PlatformGetDlgItemText(hwnd, kCustomRateEditId, text, 64);
    text[63] = 0;
    double typed = 0;
    // Text that holds no number counts as 0, which the clamp raises to the lowest rate, so OK is
    // never refused here.
    if (ScanEntryText(text, u"%lf", &typed, 1) != 1) typed = 0;
    rate = ClampCustomFrameRate(typed);
    if (!hideConstant) constant = PlatformIsDlgButtonChecked(hwnd, kCustomConstantId) != 0;
    return true;
  }

  void OnHelp() override { OpenHelpTopic(u"framerate"); }

  double rate;
  bool hideConstant;
  bool constant = false;
};

constexpr uint32_t kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// UDS_SETBUDDYINT makes the control write its position into the edit, and UDS_NOTHOUSANDS keeps
// that to plain digits, 1920 rather than 1,920.
constexpr uint32_t kSpin = kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

std::vector<uint8_t> Compile(const char16_t* caption, const LDialogTableItem* items, int32_t count, int16_t w, int16_t h) {
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  table.cx = w;
  table.cy = h;
  table.caption = caption;
  table.items = items;
  table.itemCount = count;
  return PlatformCompileDialogTable(table);
}

bool RunResolution(PlatformWindow owner, LCustomResolutionDialog* dialog, int32_t* width, int32_t* height) {
  // The buttons are placed from the right and lower edges, in dialog units: 186 - 165 = 21, then
  // 75 and 129 for the left edges, each 50 wide with gaps of 4 and a margin of 7 at the right.
  constexpr int16_t kW = 186, kH = 86;
  const LDialogTableItem items[] = {
      {kStaticClassName, 104, u"Width:", kChild | SS_LEFT, 0, 10, 12, 40, 8},
      {kEditClassName, kCustomWidthEditId, u"", kEdit | ES_NUMBER, 0, 54, 10, 56, 12},
      {kUpDownClassName, kCustomWidthSpinId, u"", kSpin, 0, 110, 10, 10, 12},
      {kStaticClassName, 105, u"pixels", kChild | SS_LEFT, 0, 124, 12, 40, 8},
      {kStaticClassName, 108, u"Height:", kChild | SS_LEFT, 0, 10, 30, 40, 8},
      {kEditClassName, kCustomHeightEditId, u"", kEdit | ES_NUMBER, 0, 54, 28, 56, 12},
      {kUpDownClassName, kCustomHeightSpinId, u"", kSpin, 0, 110, 28, 10, 12},
      {kStaticClassName, 114, u"pixels", kChild | SS_LEFT, 0, 124, 30, 40, 8},
      {kButtonClassName, kCustomKeepAspectId, u"Keep aspect ratio", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 54, 46,
       110, 10},
      {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kW - 165, kH - 21, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, kW - 111, kH - 21, 50, 14},
      {kButtonClassName, IDHELP, u"Help", kChild | WS_TABSTOP, 0, kW - 57, kH - 21, 50, 14},
  };
  const std::vector<uint8_t> bytes = Compile(u"Custom Resolution", items, static_cast<int32_t>(std::size(items)), kW, kH);
  // The object's address travels to WindowDialogProc as the dialog parameter. After Cancel the
  // caller's width and height stay untouched.
  if (PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                     reinterpret_cast<int64_t>(dialog)) != IDOK)
    return false;
  *width = dialog->width;
  *height = dialog->height;
  return true;
}

}  // namespace

bool RunCustomResolutionDialog(PlatformWindow owner, double aspectRatio, int32_t* width, int32_t* height) {
  LCustomResolutionDialog dialog(aspectRatio, 0, 0, *width, *height);
  return RunResolution(owner, &dialog, width, height);
}

bool RunFixedAspectResolutionDialog(PlatformWindow owner, int32_t ratioX, int32_t ratioY, int32_t* width,
                                    int32_t* height) {
  // The aspect ratio of 0 hides the checkbox and turns off its code path, leaving the timer to tie
  // the fields.
  LCustomResolutionDialog dialog(0, ratioX, ratioY, *width, *height);
  return RunResolution(owner, &dialog, width, height);
}

bool RunCustomFrameRateDialog(PlatformWindow owner, double* rate, bool* constant, bool hideConstant) {
  constexpr int16_t kW = 186, kH = 70;
  const LDialogTableItem items[] = {
      {kStaticClassName, 102, u"Frame Rate:", kChild | SS_LEFT, 0, 10, 12, 44, 8},
      {kEditClassName, kCustomRateEditId, u"", kEdit, 0, 58, 10, 56, 12},
      {kUpDownClassName, kCustomRateSpinId, u"", kChild | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 114, 10, 10, 12},
      {kStaticClassName, 109, u"fps", kChild | SS_LEFT, 0, 128, 12, 30, 8},
      {kButtonClassName, kCustomConstantId, u"Constant frame rate", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 58, 28,
       110, 10},
      {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kW - 165, kH - 21, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, kW - 111, kH - 21, 50, 14},
      {kButtonClassName, IDHELP, u"Help", kChild | WS_TABSTOP, 0, kW - 57, kH - 21, 50, 14},
  };
  // The caller's constant is not passed in: it is an output, and the box starts unticked.
  LCustomFrameRateDialog dialog(*rate, hideConstant);
  const std::vector<uint8_t> bytes = Compile(u"Custom Frame Rate", items, static_cast<int32_t>(std::size(items)), kW, kH);
  if (PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                     reinterpret_cast<int64_t>(&dialog)) != IDOK)
    return false;
  *rate = dialog.rate;
  *constant = dialog.constant;
  return true;
}
