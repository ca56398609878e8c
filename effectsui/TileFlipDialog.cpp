// "Tile Flip Properties": the tile grid, the sweep direction and the
// stagger and fold switches.
#include <cstdint>
#include <cstdio>
#include <string>

#include "effectsui/TransitionDurationDialog.h"
#include "effectsui/TransitionPropertyEditors.h"
#include "platform/Dialog.h"
#include "platform/controls/StandardControls.h"
#include "transitions/TransitionParams.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/ControlValues.h"

namespace {

constexpr int32_t kTemplate = 133;
// The edit next to each spin control has the id one above it, 108 for the columns and 111 for the
// rows; InitCount relies on this.
constexpr int32_t kStagger = 105, kFold = 106, kColumnsSpin = 107, kRowsSpin = 110, kDirections = 113;

struct LDirectionItem {
  const char16_t* name;
  int32_t value;
};
// Listed in display order, which is not the order of the stored values: Right is at position 1 but
// stored as 2, and Left is at position 2 but stored as 1. The value therefore travels as item
// data.
const LDirectionItem kDirectionItems[] = {{u"None", 0},    {u"Right", 2},      {u"Left", 1},
                                          {u"Up", 3},      {u"Down", 4},       {u"Up Right", 6},
                                          {u"Down Right", 8}, {u"Up Left", 5}, {u"Down Left", 7}};

// These defaults apply to whatever ParseTileFlip cannot read: a grid of 5 by 5, no direction and
// both switches on.
struct LTileFlipSettings {
  uint32_t columns = 5, rows = 5, direction = 0;
  bool stagger = true, fold = true;
};

// "%u %u %u %i %i": fewer than five numbers keep the grid and direction
// defaults and each flag that was read; a flag is on only at exactly 1.
LTileFlipSettings ParseTileFlip(const char16_t* text) {
  int64_t v[5] = {};
  const int32_t read = ScanTransitionInts(text, v, 5);
  LTileFlipSettings s;
  // "8 6 2 1 0" gives 8 columns, 6 rows, Right, stagger on and fold off. "8 6 2 0" is one number
  // short, so the grid stays 5 by 5 with no direction, stagger is off and fold keeps its default
  // of on.
  if (read == 5) {
    s.columns = static_cast<uint32_t>(v[0]);
    s.rows = static_cast<uint32_t>(v[1]);
    s.direction = static_cast<uint32_t>(v[2]);
  }
  if (read >= 4) s.stagger = v[3] == 1;
  if (read >= 5) s.fold = v[4] == 1;
  return s;
}

// Holds its own copy of the settings: OnInitDialog shows them, OnOK reads the controls back, and
// EditTileFlipProperties formats the result once the dialog was confirmed.
class LTileFlipDialog : public LTransitionDialogFrame {
 public:
  LTileFlipDialog(PlatformWindow parent, int64_t* duration, int64_t maximum, const LTileFlipSettings& settings)
      : LTransitionDialogFrame(parent, duration, maximum, 104, 102), settings(settings) {}

  void OnInitDialog() override {
    InitTransitionDialog(this, u"Tile Flip Properties");
    InitCount(kColumnsSpin, settings.columns);
    InitCount(kRowsSpin, settings.rows);
    const PlatformWindow list = PlatformGetDlgItem(hwnd, kDirections);
    for (const LDirectionItem& item : kDirectionItems) {
      const int64_t index = PlatformSendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(item.name));
      PlatformSendMessage(list, CB_SETITEMDATA, static_cast<uint64_t>(index), item.value);
      // Compares the stored value, not the position. A direction that no item has, such as 9,
      // leaves the list without a selection, which OnOK reads as 0.
      if (static_cast<uint32_t>(item.value) == settings.direction)
        PlatformSendMessage(list, CB_SETCURSEL, static_cast<uint64_t>(index), 0);
    }
    SetCheckBox(this, kStagger, settings.stagger ? 1 : 0);
    SetCheckBox(this, kFold, settings.fold ? 1 : 0);
  }

  bool OnOK() override {
    settings.columns = static_cast<uint32_t>(GetBuddyEditInt(this, kColumnsSpin));
    settings.rows = static_cast<uint32_t>(GetBuddyEditInt(this, kRowsSpin));
    const int64_t selected = PlatformSendDlgItemMessage(hwnd, kDirections, CB_GETCURSEL, 0, 0);
    settings.direction =
        selected < 0 ? 0
                     : static_cast<uint32_t>(PlatformSendDlgItemMessage(hwnd, kDirections, CB_GETITEMDATA,
                                                                        static_cast<uint64_t>(selected), 0));
    settings.fold = IsCheckBoxChecked(this, kFold);
    settings.stagger = IsCheckBoxChecked(this, kStagger);
    // The settings are already updated here even if the duration is refused; the caller uses them
    // only after a confirmed dialog.
    return ValidateTransitionDuration(this);
  }

  LTileFlipSettings settings;

 private:
  void InitCount(int32_t spin, uint32_t value) {
    InitSpinControl(this, spin, 1, 100, 1);
    const std::string text = std::to_string(value);
    const std::u16string wide(text.begin(), text.end());
    // Writes the stored count after the spin control was set up with its range of 1 to 100, so the
    // edit ends up showing the clip's own value.
    PlatformSetDlgItemText(hwnd, spin + 1, wide.c_str());
  }
};

}  // namespace

bool EditTileFlipProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  if (!parameters || !duration) return false;
  // The dialog gets a local duration no larger than the maximum, and the caller's duration and
  // parameters are replaced only once it was confirmed.
  int64_t value = *duration < maximum ? *duration : maximum;
  LTileFlipDialog dialog(parent, &value, maximum, ParseTileFlip(parameters->c_str()));
  if (!RunTransitionDialog(&dialog, kTemplate)) return false;
  const LTileFlipSettings& s = dialog.settings;
  char text[kTransitionTextMax + 1];
  // The order must stay the one ParseTileFlip reads: columns, rows, direction, stagger, fold. The
  // defaults come out as "5 5 0 1 1".
  std::snprintf(text, sizeof text, "%u %u %u %i %i", s.columns, s.rows, s.direction, s.stagger ? 1 : 0,
                s.fold ? 1 : 0);
  *parameters = std::u16string(text, text + std::char_traits<char>::length(text));
  *duration = value;
  return true;
}
