// "Custom Fade Properties": position, opacity in percent (slider and field
// kept together), the fade-through-colour switch and its colour.
#include <cstdint>
#include <string>

#include "base/text/NumberText.h"
#include "effectsui/TransitionColourSwatch.h"
#include "effectsui/TransitionDurationDialog.h"
#include "effectsui/TransitionPropertyEditors.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "transitions/TransitionParams.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/ControlValues.h"

namespace {

constexpr int32_t kTemplate = 127;
constexpr int32_t kPositionList = 104, kSlider = 107, kPercentSpin = 109, kPercentEdit = 110;
constexpr int32_t kThroughColour = 111, kColourLabel = 113, kSwatch = 114;
constexpr uint32_t kGrey = 0xC8C8C8;
const char16_t* const kPositions[] = {u"Fade Center", u"Fade out Left", u"Fade in Right"};

// COLORREF (0x00BBGGRR) of the parameter text's red-low rgb word.
uint32_t ColorRefOf(uint32_t rgb) { return rgb & 0xFFFFFF; }

class LCustomFadeDialog : public LTransitionDialogFrame {
 public:
  LCustomFadeDialog(PlatformWindow parent, int64_t* duration, int64_t maximum, LTransitionColor colour,
                    bool through, int32_t position)
      : LTransitionDialogFrame(parent, duration, maximum, 103, 101),
        colour(colour),
        chosen(ColorRefOf(colour.rgb)),
        through(through),
        position(position) {}

  void OnInitDialog() override {
    InitTransitionDialog(this, u"Custom Fade Properties");
    const int32_t percent = static_cast<int32_t>(RoundDouble(colour.alpha * 0.39215686274509803));
    SetTrackbarRange(this, kSlider, 0, 100);
    PlatformSendDlgItemMessage(hwnd, kSlider, TBM_SETPOS, 1, percent);
    InitSpinControl(this, kPercentSpin, 0, 100, 1);
    SetPercentText(percent);
    SetCheckBox(this, kThroughColour, through ? 1 : 0);
    swatch.Attach(this, kSwatch);
    const PlatformWindow list = PlatformGetDlgItem(hwnd, kPositionList);
    for (const char16_t* name : kPositions) PlatformSendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(name));
    PlatformSendMessage(list, CB_SETCURSEL, static_cast<uint64_t>(position >= 0 && position < 3 ? position : 0), 0);
    ShowColourState();
  }

  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == WM_HSCROLL && static_cast<PlatformWindow>(lparam) == PlatformGetDlgItem(hwnd, kSlider))
      OnCommand(3000, 0);
    return LTransitionDialogFrame::DialogProc(message, wparam, lparam);
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    if (id == 3000) {
      SetPercentText(static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, kSlider, TBM_GETPOS, 0, 0)));
    } else if (id == kPercentEdit && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
      const int32_t percent = FieldPercent();
      PlatformSendDlgItemMessage(hwnd, kSlider, TBM_SETPOS, 1, percent);
      if (code == EN_KILLFOCUS) SetPercentText(percent);
    }
    if (swatch.picked) {
      chosen = swatch.fill;
      swatch.picked = false;
    }
    ShowColourState();
  }

  bool OnOK() override {
    const auto percent = static_cast<double>(PlatformSendDlgItemMessage(hwnd, kSlider, TBM_GETPOS, 0, 0));
    colour.rgb = chosen;
    colour.alpha = static_cast<uint8_t>(static_cast<int32_t>(RoundDouble(percent * 2.55)));
    through = IsCheckBoxChecked(this, kThroughColour);
    const int64_t selected = PlatformSendDlgItemMessage(hwnd, kPositionList, CB_GETCURSEL, 0, 0);
    position = selected < 0 ? 0 : static_cast<int32_t>(selected);
    return ValidateTransitionDuration(this);
  }

  LTransitionColor colour;
  uint32_t chosen;
  bool through;
  int32_t position;
  LCurtainColorSwatch swatch;

 private:
  int32_t FieldPercent() {
    const int64_t value = GetBuddyEditInt(this, kPercentSpin);
    return static_cast<int32_t>(value < 0 ? 0 : value > 100 ? 100 : value);
  }
  void SetPercentText(int32_t percent) {
    const std::u16string text = ToU16(std::to_string(percent));
    PlatformSetDlgItemText(hwnd, kPercentEdit, text.c_str());
  }
  static std::u16string ToU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // The swatch shows the colour only while the switch is on; a control being
  // disabled hands the focus on.
  void ShowColourState() {
    const bool on = IsCheckBoxChecked(this, kThroughColour);
    swatch.SetColours(on ? chosen : kGrey, on ? chosen : kGrey);
    for (int32_t id : {kSwatch, kColourLabel}) {
      const PlatformWindow item = PlatformGetDlgItem(hwnd, id);
      if (!on && PlatformGetFocus() == item) PlatformSendMessage(hwnd, WM_NEXTDLGCTL, 0, 0);
      PlatformEnableWindow(item, on);
    }
  }
};

}  // namespace

bool EditCustomFadeProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  if (!parameters || !duration) return false;
  LTransitionColor colour;
  bool through = false;
  int32_t position = 0;
  ParseCustomFadeParams(parameters->c_str(), &colour, &through, &position);
  int64_t value = *duration < maximum ? *duration : maximum;
  LCustomFadeDialog dialog(parent, &value, maximum, colour, through, position);
  if (!RunTransitionDialog(&dialog, kTemplate)) return false;
  char16_t text[kTransitionTextMax + 1] = {};
  FormatCustomFadeParams(text, dialog.colour, dialog.through, dialog.position);
  *parameters = text;
  *duration = value;
  return true;
}

namespace {

constexpr int32_t kFadeColourTemplate = 126;
constexpr int32_t kFadeColourSwatch = 106, kFadeOpacitySlider = 109;

// "Fade through Color Properties": the colour and its opacity (0..255).
class LFadeThroughColorDialog : public LTransitionDialogFrame {
 public:
  LFadeThroughColorDialog(PlatformWindow parent, int64_t* duration, int64_t maximum, LTransitionColor colour)
      : LTransitionDialogFrame(parent, duration, maximum, 103, 101), colour(colour) {}

  void OnInitDialog() override {
    InitTransitionDialog(this, u"Fade through Color Properties");
    SetTrackbarRange(this, kFadeOpacitySlider, 0, 255);
    PlatformSendDlgItemMessage(hwnd, kFadeOpacitySlider, TBM_SETPOS, 1, colour.alpha);
    swatch.Attach(this, kFadeColourSwatch);
    swatch.SetColours(ColorRefOf(colour.rgb), ColorRefOf(colour.rgb));
  }

  bool OnOK() override {
    colour.rgb = swatch.fill;
    colour.alpha = static_cast<uint8_t>(PlatformSendDlgItemMessage(hwnd, kFadeOpacitySlider, TBM_GETPOS, 0, 0));
    return ValidateTransitionDuration(this);
  }

  LTransitionColor colour;
  LCurtainColorSwatch swatch;
};

}  // namespace

bool EditFadeThroughColorProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration,
                                    int64_t maximum) {
  if (!parameters || !duration) return false;
  LTransitionColor colour;
  ParseTransitionColor(&colour, parameters->c_str());
  int64_t value = *duration < maximum ? *duration : maximum;
  LFadeThroughColorDialog dialog(parent, &value, maximum, colour);
  if (!RunTransitionDialog(&dialog, kFadeColourTemplate)) return false;
  char16_t text[kTransitionTextMax + 1] = {};
  FormatTransitionColor(dialog.colour, text);
  *parameters = text;
  *duration = value;
  return true;
}
