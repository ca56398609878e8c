// "Zoom Properties": the place clip A zooms to and the place clip B zooms
// from, each as two sliders (-100..100) and a picker that follow each
// other.
#include <cstdint>
#include <cstdio>
#include <string>

#include "effectsui/RectanglePicker.h"
#include "effectsui/TransitionDurationDialog.h"
#include "effectsui/TransitionPropertyEditors.h"
#include "platform/Dialog.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "transitions/TransitionParams.h"
#include "transitions/ZoomRenderer.h"
#include "ui/window/ControlValues.h"
#include "ui/window/WindowHooks.h"

namespace {

constexpr int32_t kTemplate = 122;
constexpr int32_t kAx = 107, kAy = 110, kAPicker = 112, kBx = 115, kBy = 118, kBPicker = 120;

// Keeps each slider pair and its picker in step: slider moves come in through DialogProc, picker
// moves through OnWindowMessage. The sliders count in hundredths of the fractions held in params.
class LZoomDialog : public LTransitionDialogFrame, public LWindowMessageClient {
 public:
  LZoomDialog(PlatformWindow parent, int64_t* duration, int64_t maximum, const LZoomParams& params)
      : LTransitionDialogFrame(parent, duration, maximum, 103, 101),
        params(params),
        pickerA(kFirstClipPickerTip, true, true),
        pickerB(kSecondClipPickerTip, false, true) {}

  void OnInitDialog() override {
    InitTransitionDialog(this, u"Zoom Properties");
    // Fractions become slider steps: 0.5 is shown as 50 and -0.25 as -25.
    const int32_t positions[4] = {static_cast<int32_t>(params.ax * 100), static_cast<int32_t>(params.ay * 100),
                                  static_cast<int32_t>(params.bx * 100), static_cast<int32_t>(params.by * 100)};
    const int32_t sliders[4] = {kAx, kAy, kBx, kBy};
    for (int i = 0; i < 4; ++i) {
      // The range goes first because a trackbar limits a new position to the range it has at that
      // moment.
      SetTrackbarRange(this, sliders[i], -100, 100);
      PlatformSendDlgItemMessage(hwnd, sliders[i], TBM_SETPOS, 1, positions[i]);
    }
    pickerA.Attach(this, kAPicker);
    pickerB.Attach(this, kBPicker);
    // The pickers have no starting values of their own here; they take them from the sliders, so
    // the positions must be set before this.
    FollowSliders(pickerA, kAx, kAy);
    FollowSliders(pickerB, kBx, kBy);
    AddWindowMessageHook(this, this, kPickerMovedCode);
  }

  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == WM_HSCROLL) {
      // A trackbar passes its own window in lparam, which tells which pair moved. The message
      // still goes on to the frame afterwards.
      const auto from = static_cast<PlatformWindow>(lparam);
      if (from == PlatformGetDlgItem(hwnd, kAx) || from == PlatformGetDlgItem(hwnd, kAy)) FollowSliders(pickerA, kAx, kAy);
      if (from == PlatformGetDlgItem(hwnd, kBx) || from == PlatformGetDlgItem(hwnd, kBy)) FollowSliders(pickerB, kBx, kBy);
    }
    return LTransitionDialogFrame::DialogProc(message, wparam, lparam);
  }

  void OnWindowMessage(uint32_t code, uint64_t wparam, int64_t) override {
    if (code != kPickerMovedCode) return;
    // wparam carries the address of the picker that moved; one that is not pickerA counts as
    // pickerB. TBM_SETPOS raises no WM_HSCROLL, so the change does not come back through
    // DialogProc. The vertical slider takes the negated value: a ValueY of 30 puts it at -30.
    const auto* picker = reinterpret_cast<LRectanglePicker*>(wparam);
    const bool a = picker == &pickerA;
    PlatformSendDlgItemMessage(hwnd, a ? kAx : kBx, TBM_SETPOS, 1, picker->ValueX());
    PlatformSendDlgItemMessage(hwnd, a ? kAy : kBy, TBM_SETPOS, 1, -picker->ValueY());
  }

  // Fills params before the duration is checked, so they may be set although the check fails.
  // EditZoomProperties reads them only once the dialog has succeeded.
  bool OnOK() override {
    params.ax = Position(kAx) * 0.01;
    params.ay = Position(kAy) * 0.01;
    params.bx = Position(kBx) * 0.01;
    params.by = Position(kBy) * 0.01;
    params.aRectX = pickerA.ValueX();
    params.aRectY = pickerA.ValueY();
    params.bRectX = pickerB.ValueX();
    params.bRectY = pickerB.ValueY();
    return ValidateTransitionDuration(this);
  }

  LZoomParams params;
  LRectanglePicker pickerA, pickerB;

 private:
  int32_t Position(int32_t id) { return static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, id, TBM_GETPOS, 0, 0)); }
  void FollowSliders(LRectanglePicker& picker, int32_t xSlider, int32_t ySlider) {
    picker.x = Position(xSlider);
    picker.y = Position(ySlider);
    picker.LayoutFromValues();
    // The values and layout are updated even when the picker has no window yet; only the redraw
    // needs one.
    if (picker.hwnd) picker.Redraw();
  }
};

}  // namespace

bool EditZoomProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  if (!parameters || !duration) return false;
  // Works on copies of the text and the duration, so a cancelled dialog leaves the caller's values
  // alone.
  std::u16string text = parameters->substr(0, kTransitionTextMax);
  // A duration above the limit opens at the limit: 5000 with a maximum of 3000 starts as 3000.
  int64_t value = *duration < maximum ? *duration : maximum;
  LZoomDialog dialog(parent, &value, maximum, ParseZoomParams(text.c_str()));
  if (!RunTransitionDialog(&dialog, kTemplate)) return false;
  const LZoomParams& p = dialog.params;
  char out[kTransitionTextMax + 1];
  // Four fractions with two decimals, then four whole numbers, parted by spaces: 0.5 is written as
  // "0.50". The size argument keeps the text within out.
  std::snprintf(out, sizeof out, "%.2f %.2f %.2f %.2f %i %i %i %i", p.ax, p.ay, p.bx, p.by, p.aRectX, p.aRectY,
                p.bRectX, p.bRectY);
  *parameters = std::u16string(out, out + std::char_traits<char>::length(out));
  *duration = value;
  return true;
}
