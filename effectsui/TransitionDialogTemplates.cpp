// The transition dialogs as tables, compiled to templates at start-up.
#include "effectsui/TransitionDialogTemplates.h"

#include <cstdio>
#include <iterator>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "platform/controls/UpDown.h"
#include "ui/control/LpcWindowClass.h"

namespace {

// The styles below build on this one and on kTab, so a change here reaches the controls of every
// table.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kTab = kChild | WS_TABSTOP;
// Labels carry no tab stop, so the Tab key passes over them.
constexpr uint32_t kLabel = kChild | SS_LEFT;
constexpr uint32_t kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// UDS_SETBUDDYINT is left out because it would make the up-down write whole numbers into its edit,
// which does not suit durations with decimals. The tile counts add it in their own rows.
constexpr uint32_t kSpin = kChild | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
// For a drop-down list, the height in a table row includes the opened list, which is why these
// rows are 60 to 120 units high although the closed box is far lower.
constexpr uint32_t kList = kTab | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr uint32_t kCheck = kTab | BS_AUTOCHECKBOX;
constexpr uint32_t kGroup = kChild | BS_GROUPBOX;
constexpr uint32_t kSlider = kTab | TBS_AUTOTICKS;
// Has no tab stop, so these areas are not reached with the Tab key.
constexpr uint32_t kPicker = kChild | WS_BORDER;
// DS_CENTER places the dialog, so the zero position given in Table has no effect on where it
// opens.
constexpr uint32_t kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER;
constexpr const char16_t* kUpDown = kUpDownClassName;

// OK, Cancel and Help on one row at y.
#define TRANSITION_BUTTONS(width, y)                                                        \
  {kButtonClassName, 1, u"OK", kTab | BS_DEFPUSHBUTTON, 0, int16_t((width) - 164), y, 50, 14}, \
      {kButtonClassName, 2, u"Cancel", kTab, 0, int16_t((width) - 111), y, 50, 14},          \
      {kButtonClassName, 9, u"Help", kTab, 0, int16_t((width) - 57), y, 50, 14}

// The duration field follows one id pattern in all the tables: up-down n, edit n + 1, label n + 2,
// here 101, 102 and 103. InitTransitionDialog and ValidateTransitionDuration rely on the edit
// being the up-down's id plus one. The button row is placed from the right edge: at width 178, OK
// starts at 14, Cancel at 67 and Help at 121, which leaves a margin of 7.
const LDialogTableItem kDuration[] = {
    {kStaticClassName, 103, u"Duration (sec):", kLabel, 0, 7, 9, 70, 10},
    {kEditClassName, 102, u"", kEdit, 0, 80, 7, 60, 14},
    {kUpDown, 101, u"", kSpin, 0, 140, 7, 10, 14},
    {kStaticClassName, 106, u"", kLabel, 0, 7, 24, 10, 4},
    TRANSITION_BUTTONS(178, 32),
};

// Ids need to be unique only within one dialog: 106 is the colour control here but an empty label
// in kDuration. Each up-down starts where its edit ends, as in 80 + 60 = 140.
const LDialogTableItem kFadeThroughColour[] = {
    {kStaticClassName, 103, u"Duration (sec):", kLabel, 0, 7, 9, 70, 10},
    {kEditClassName, 102, u"", kEdit, 0, 80, 7, 60, 14},
    {kUpDown, 101, u"", kSpin, 0, 140, 7, 10, 14},
    {kStaticClassName, 105, u"Color:", kLabel, 0, 7, 29, 70, 10},
    {kLpcClassName, 106, u"", kChild | WS_TABSTOP, 0, 80, 26, 16, 16},
    {kStaticClassName, 110, u"Opacity:", kLabel, 0, 7, 51, 70, 10},
    {kTrackbarClassName, 109, u"", kSlider, 0, 78, 48, 100, 16},
    {kStaticClassName, 111, u"", kLabel, 0, 7, 66, 10, 4},
    TRANSITION_BUTTONS(178, 72),
};

// Opacity has both a slider, 107, and a number field, 110, with its up-down 109. They share one
// row: the slider ends at 158, the edit runs from 160 to 190 and the up-down ends at 200.
// ES_NUMBER lets only digits be typed, so the opacity takes neither a sign nor a decimal point.
const LDialogTableItem kCustomFade[] = {
    {kStaticClassName, 103, u"Duration (sec):", kLabel, 0, 7, 9, 70, 10},
    {kEditClassName, 102, u"", kEdit, 0, 80, 7, 60, 14},
    {kUpDown, 101, u"", kSpin, 0, 140, 7, 10, 14},
    {kStaticClassName, 105, u"Position:", kLabel, 0, 7, 29, 70, 10},
    {kComboBoxClassName, 104, u"", kList, 0, 80, 27, 90, 80},
    {kStaticClassName, 108, u"Opacity:", kLabel, 0, 7, 49, 70, 10},
    {kTrackbarClassName, 107, u"", kSlider, 0, 78, 46, 80, 16},
    {kEditClassName, 110, u"", kEdit | ES_NUMBER, 0, 160, 47, 30, 14},
    {kUpDown, 109, u"", kSpin, 0, 190, 47, 10, 14},
    {kButtonClassName, 111, u"Fade through Color", kCheck, 0, 7, 68, 120, 12},
    {kStaticClassName, 113, u"Color:", kLabel, 0, 7, 87, 70, 10},
    {kLpcClassName, 114, u"", kChild | WS_TABSTOP, 0, 80, 84, 16, 16},
    {kStaticClassName, 115, u"", kLabel, 0, 7, 104, 10, 4},
    TRANSITION_BUTTONS(208, 110),
};

// The duration ids are 105 to 107 here, so a frame for this table needs 105 as its up-down and 107
// as its label. Edit 103 is read-only: its text can be selected and copied but not typed.
const LDialogTableItem kCustomMask[] = {
    {kStaticClassName, 102, u"Mask Shape:", kLabel, 0, 7, 9, 90, 10},
    {kComboBoxClassName, 101, u"", kList, 0, 100, 7, 110, 80},
    {kEditClassName, 103, u"", kEdit | ES_READONLY, 0, 7, 25, 150, 14},
    {kButtonClassName, 104, u"Browse...", kTab, 0, 160, 25, 50, 14},
    {kStaticClassName, 107, u"Transition Duration (sec):", kLabel, 0, 7, 47, 90, 10},
    {kEditClassName, 106, u"", kEdit, 0, 100, 45, 60, 14},
    {kUpDown, 105, u"", kSpin, 0, 160, 45, 10, 14},
    {kStaticClassName, 109, u"Mask Zoom Direction:", kLabel, 0, 7, 65, 90, 10},
    {kComboBoxClassName, 108, u"", kList, 0, 100, 63, 60, 60},
    {kButtonClassName, 110, u"Invert Mask", kCheck, 0, 7, 81, 100, 12},
    {kStaticClassName, 111, u"Note: Black and white png or jpg images work best as masks.", kLabel, 0, 7, 98, 203, 10},
    {kStaticClassName, 112, u"", kLabel, 0, 7, 110, 10, 4},
    TRANSITION_BUTTONS(217, 116),
};

// The duration ids start at 102. Both tile counts use UDS_SETBUDDYINT because they are whole
// numbers, and ES_NUMBER keeps other characters from being typed into their edits.
const LDialogTableItem kTileFlip[] = {
    {kStaticClassName, 104, u"Duration (sec):", kLabel, 0, 7, 9, 110, 10},
    {kEditClassName, 103, u"", kEdit, 0, 120, 7, 50, 14},
    {kUpDown, 102, u"", kSpin, 0, 170, 7, 10, 14},
    {kButtonClassName, 105, u"Stagger flips", kCheck, 0, 7, 27, 90, 12},
    {kButtonClassName, 106, u"Fold Tiles", kCheck, 0, 100, 27, 80, 12},
    {kStaticClassName, 109, u"Number of tiles (horizontal):", kLabel, 0, 7, 47, 110, 10},
    {kEditClassName, 108, u"", kEdit | ES_NUMBER, 0, 120, 45, 50, 14},
    {kUpDown, 107, u"", kSpin | UDS_SETBUDDYINT, 0, 170, 45, 10, 14},
    {kStaticClassName, 112, u"Number of tiles (vertical):", kLabel, 0, 7, 65, 110, 10},
    {kEditClassName, 111, u"", kEdit | ES_NUMBER, 0, 120, 63, 50, 14},
    {kUpDown, 110, u"", kSpin | UDS_SETBUDDYINT, 0, 170, 63, 10, 14},
    {kStaticClassName, 114, u"Direction:", kLabel, 0, 7, 83, 110, 10},
    {kComboBoxClassName, 113, u"", kList, 0, 120, 81, 60, 120},
    TRANSITION_BUTTONS(187, 104),
};

// The two halves mirror each other: each control of clip B has the id of its clip A partner plus 8
// and lies 157 units further right. Slider 107 at x 45, for example, pairs with slider 115 at x
// 202. Moving or adding a control on one side calls for the same change on the other.
const LDialogTableItem kZoom[] = {
    {kStaticClassName, 103, u"Duration (sec):", kLabel, 0, 7, 9, 60, 10},
    {kEditClassName, 102, u"", kEdit, 0, 70, 7, 50, 14},
    {kUpDown, 101, u"", kSpin, 0, 120, 7, 10, 14},
    {kButtonClassName, 105, u"Clip A End Position", kGroup, 0, 7, 27, 150, 130},
    {kStaticClassName, 108, u"X (%):", kLabel, 0, 14, 42, 30, 10},
    {kTrackbarClassName, 107, u"", kSlider, 0, 45, 39, 105, 16},
    {kStaticClassName, 111, u"Y (%):", kLabel, 0, 14, 62, 30, 10},
    {kTrackbarClassName, 110, u"", kSlider, 0, 45, 59, 105, 16},
    {kLpcClassName, 112, u"", kPicker, 0, 30, 82, 100, 60},
    {kButtonClassName, 113, u"Clip B Start Position", kGroup, 0, 164, 27, 150, 130},
    {kStaticClassName, 116, u"X (%):", kLabel, 0, 171, 42, 30, 10},
    {kTrackbarClassName, 115, u"", kSlider, 0, 202, 39, 105, 16},
    {kStaticClassName, 119, u"Y (%):", kLabel, 0, 171, 62, 30, 10},
    {kTrackbarClassName, 118, u"", kSlider, 0, 202, 59, 105, 16},
    {kLpcClassName, 120, u"", kPicker, 0, 187, 82, 100, 60},
    TRANSITION_BUTTONS(321, 164),
};

// Built like kZoom, with the next clip's controls at id + 8 and x + 157: list 105 at 78 pairs with
// 113 at 235. The Tab key follows the table order, so the previous clip's lists come first and the
// duration, with ids 119 to 121, comes after both halves.
const LDialogTableItem kSlide[] = {
    {kButtonClassName, 102, u"Previous Clip", kGroup, 0, 7, 7, 150, 130},
    {kStaticClassName, 104, u"Start position:", kLabel, 0, 14, 22, 60, 10},
    {kComboBoxClassName, 105, u"", kList, 0, 78, 20, 70, 80},
    {kStaticClassName, 107, u"End position:", kLabel, 0, 14, 40, 60, 10},
    {kComboBoxClassName, 108, u"", kList, 0, 78, 38, 70, 80},
    {kLpcClassName, 109, u"", kPicker, 0, 30, 62, 100, 60},
    {kButtonClassName, 110, u"Next Clip", kGroup, 0, 164, 7, 150, 130},
    {kStaticClassName, 112, u"Start position:", kLabel, 0, 171, 22, 60, 10},
    {kComboBoxClassName, 113, u"", kList, 0, 235, 20, 70, 80},
    {kStaticClassName, 115, u"End position:", kLabel, 0, 171, 40, 60, 10},
    {kComboBoxClassName, 116, u"", kList, 0, 235, 38, 70, 80},
    {kLpcClassName, 117, u"", kPicker, 0, 187, 62, 100, 60},
    {kStaticClassName, 121, u"Duration (sec):", kLabel, 0, 7, 147, 60, 10},
    {kEditClassName, 120, u"", kEdit, 0, 78, 145, 50, 14},
    {kUpDown, 119, u"", kSpin, 0, 128, 145, 10, 14},
    {kStaticClassName, 124, u"Ease In / Out:", kLabel, 0, 164, 147, 66, 10},
    {kComboBoxClassName, 123, u"", kList, 0, 235, 145, 70, 80},
    {kStaticClassName, 125, u"", kLabel, 0, 7, 162, 10, 4},
    TRANSITION_BUTTONS(321, 168),
};

#undef TRANSITION_BUTTONS

// N is deduced from the array, so a row can be added to a dialog without updating a count.
template <int N>
constexpr LDialogTable Table(int32_t id, int16_t width, int16_t height, const LDialogTableItem (&items)[N]) {
  return {id, kDialog, 0, 0, 0, width, height, u"", 0, items, N};
}

// The width must match the one given to TRANSITION_BUTTONS in the item table, or the buttons lose
// their right margin. The height is the button row's y plus 14 for the buttons and 7 for the
// margin: 32 + 21 = 53 for the duration dialog and 168 + 21 = 189 for the slide dialog. The first
// number is the template id that RunTransitionDialog receives; 121 is kDurationDialogTemplate.
const LDialogTable kTransitionDialogs[] = {
    Table(121, 178, 53, kDuration),   Table(126, 178, 93, kFadeThroughColour),   Table(127, 208, 131, kCustomFade), Table(125, 217, 137, kCustomMask),
    Table(133, 187, 125, kTileFlip), Table(122, 321, 185, kZoom),       Table(131, 321, 189, kSlide),
};

}  // namespace

bool RegisterTransitionDialogTemplates() {
  // A function-local static runs its initialiser once, so repeated calls do not add the tables
  // again and get the first result back. A failure is therefore kept for the rest of the run.
  static const bool ok = [] {
    int32_t clash = 0;
    // On failure, clash supplies the id for the message below.
    if (PlatformAddDialogTables(kTransitionDialogs, static_cast<int32_t>(std::size(kTransitionDialogs)), &clash))
      return true;
    std::fprintf(stderr, "roduvido: dialog resource %d is declared twice\n", static_cast<int>(clash));
    return false;
  }();
  return ok;
}
