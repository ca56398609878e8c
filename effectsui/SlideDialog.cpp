// "Slide Properties" and "Bounce Properties": where clip A ends and clip B
// starts, each from a list of named places or a rectangle picker, and the
// ease mode (Slide) or the number of bounces (Bounce).
#include <cstdint>
#include <cstdio>
#include <string>

#include "effectsui/RectanglePicker.h"
#include "effectsui/TransitionDurationDialog.h"
#include "effectsui/TransitionPropertyEditors.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/UpDown.h"
#include "transitions/SlideRenderer.h"
#include "transitions/TransitionParams.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/window/ControlValues.h"
#include "ui/window/WindowHooks.h"

namespace {

// The spin and edit ids, 2000 and 2001, belong to controls that LBounceDialog creates at run time;
// the other ids are looked up in the dialog that kTemplate names.
constexpr int32_t kTemplate = 131;
constexpr int32_t kAStart = 105, kAEnd = 108, kAPicker = 109, kBStart = 113, kBEnd = 116, kBPicker = 117;
constexpr int32_t kEase = 123, kEaseLabel = 124, kCountSpin = 2000, kCountEdit = 2001;
// Equals the number of entries in kPlaces, so it serves both as the "no named place" result and as
// the position of "Custom" in a list filled in order. Adding a place means raising this value and
// the literal 5 in the loops together.
constexpr int64_t kCustomPlace = 5;

struct LPlace {
  const char16_t* name;
  int32_t x, y;
};
// The order matters: FillPlaces adds the names in this order and SyncPlaceCombo uses an index from
// here as a combo position. Coordinates are percentages, so Right is 100 across and 50 down.
const LPlace kPlaces[] = {
    {u"Top", 50, 0}, {u"Bottom", 50, 100}, {u"Left", 0, 50}, {u"Right", 100, 50}, {u"Center", 50, 50}};
const char16_t* const kEaseModes[] = {u"None", u"Ease in", u"Ease out", u"Both"};

// Both coordinates must match exactly: (50, 100) gives 1, Bottom, while (50, 99) gives
// kCustomPlace.
int64_t PlaceIndexOf(int32_t x, int32_t y) {
  for (int64_t i = 0; i < 5; ++i)
    if (kPlaces[i].x == x && kPlaces[i].y == y) return i;
  return kCustomPlace;
}

int64_t FindItemByData(PlatformWindow combo, int64_t data) {
  const int64_t count = PlatformSendMessage(combo, CB_GETCOUNT, 0, 0);
  for (int64_t i = 0; i < count; ++i)
    if (PlatformSendMessage(combo, CB_GETITEMDATA, static_cast<uint64_t>(i), 0) == data) return i;
  return -1;
}

// The data is attached at the position CB_ADDSTRING returns, so FindItemByData can find the item
// later whatever its position is.
void AddItem(PlatformWindow combo, const char16_t* text, int64_t data) {
  const int64_t at = PlatformSendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(text));
  PlatformSendMessage(combo, CB_SETITEMDATA, static_cast<uint64_t>(at), data);
}

// Converts one char to one char16_t, which holds for the ASCII digits and spaces passed in here
// but not for multi-byte text.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// Edits its own copy of the params. While the dialog is open the pickers hold the two positions
// and the lists follow them through SyncPlaceCombo; on OK TakePickers copies the positions into
// params, where EditSlideProperties reads them.
class LSlideDialog : public LTransitionDialogFrame, public LWindowMessageClient {
 public:
  LSlideDialog(PlatformWindow parent, int64_t* duration, int64_t maximum, const LSlideParams& params)
      : LTransitionDialogFrame(parent, duration, maximum, 121, 119),
        params(params),
        pickerA(kFirstClipPickerTip, true),
        pickerB(kSecondClipPickerTip, false) {}

  void OnInitDialog() override {
    InitTransitionDialog(this, u"Slide Properties");
    FixedCentre(kAStart);
    // This selection is provisional: the SyncPlaceCombo calls at the end replace it with the place
    // that matches the params.
    FillPlaces(kAEnd, 3);
    pickerA.Attach(this, kAPicker);
    pickerA.x = params.aEndX;
    pickerA.y = params.aEndY;
    // Comes after x and y are set, so that the rectangle is laid out from the stored position.
    pickerA.LayoutFromPercent();
    FillPlaces(kBStart, 4);
    FixedCentre(kBEnd);
    pickerB.Attach(this, kBPicker);
    pickerB.x = params.bStartX;
    pickerB.y = params.bStartY;
    pickerB.LayoutFromPercent();
    const PlatformWindow ease = PlatformGetDlgItem(hwnd, kEase);
    for (const char16_t* mode : kEaseModes) PlatformSendMessage(ease, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(mode));
    // The ease mode is its position in kEaseModes, so 2 shows "Ease out". A value outside 0 to 3
    // shows "None", since no item has that position.
    PlatformSendMessage(ease, CB_SETCURSEL, static_cast<uint64_t>(params.easeMode >= 0 && params.easeMode < 4 ? params.easeMode : 0), 0);
    AddWindowMessageHook(this, this, kPickerMovedCode);
    // Needs the filled lists and the picker positions from above. A stored end of (50, 0) selects
    // Top and removes "Custom"; (30, 40) keeps "Custom" and selects it.
    SyncPlaceCombo(&pickerA);
    SyncPlaceCombo(&pickerB);
  }

  void OnWindowMessage(uint32_t code, uint64_t wparam, int64_t) override {
    // The message carries the address of the moved picker in wparam, which tells SyncPlaceCombo
    // which list to update.
    if (code == kPickerMovedCode) SyncPlaceCombo(reinterpret_cast<LRectanglePicker*>(wparam));
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    if (code != CBN_SELCHANGE) return;
    if (id == kEase) {
      params.easeMode = static_cast<int32_t>(PlatformSendDlgItemMessage(hwnd, kEase, CB_GETCURSEL, 0, 0));
      return;
    }
    if (id != kAEnd && id != kBStart) return;
    LRectanglePicker& picker = id == kAEnd ? pickerA : pickerB;
    const PlatformWindow combo = PlatformGetDlgItem(hwnd, id);
    const int64_t selected = PlatformSendMessage(combo, CB_GETCURSEL, 0, 0);
    // The item data is the index into kPlaces. With nothing selected the choice counts as
    // "Custom", so the rectangle does not move.
    const int64_t place = selected < 0 ? kCustomPlace : PlatformSendMessage(combo, CB_GETITEMDATA, static_cast<uint64_t>(selected), 0);
    if (place >= 0 && place < kCustomPlace) {
      picker.x = kPlaces[place].x;
      picker.y = kPlaces[place].y;
      picker.LayoutFromPercent();
    } else {
      SyncPlaceCombo(&picker);  // "Custom" keeps the rectangle where it is
    }
    if (picker.hwnd) picker.Redraw();
    // Once a named place is chosen "Custom" leaves the list. It is the last item, so deleting it
    // does not shift the selected one.
    ShowCustomItem(id, PlaceIndexOf(picker.x, picker.y) == kCustomPlace);
  }

  bool OnOK() override {
    // Runs before the duration check. If that check fails, only the dialog's own params have
    // changed, and the caller reads those only after the dialog was confirmed.
    TakePickers();
    return ValidateTransitionDuration(this);
  }

  LSlideParams params;
  LRectanglePicker pickerA, pickerB;

 protected:
  void TakePickers() {
    params.aEndX = pickerA.x;
    params.aEndY = pickerA.y;
    params.bStartX = pickerB.x;
    params.bStartY = pickerB.y;
    // The flag is cleared whatever the parameters held, so the fifth number that FormatSlide
    // writes after OK is 0.
    params.flag = 0;
  }

 private:
  // Fills a list whose place cannot be chosen: clip A starts and clip B ends in the center. The
  // data 4 is the index of Center in kPlaces, while the selection is 0 because it is the only
  // item.
  void FixedCentre(int32_t id) {
    const PlatformWindow combo = PlatformGetDlgItem(hwnd, id);
    AddItem(combo, u"Center", 4);
    PlatformSendMessage(combo, CB_SETCURSEL, 0, 0);
    // Focus has to move on before the combo is disabled; a disabled window that keeps the focus
    // would leave the dialog without keyboard input.
    if (PlatformGetFocus() == combo) PlatformSendMessage(hwnd, WM_NEXTDLGCTL, 0, 0);
    PlatformEnableWindow(combo, false);
  }
  void FillPlaces(int32_t id, int64_t selection) {
    const PlatformWindow combo = PlatformGetDlgItem(hwnd, id);
    for (int64_t i = 0; i < 5; ++i) AddItem(combo, kPlaces[i].name, i);
    AddItem(combo, u"Custom", kCustomPlace);
    PlatformSendMessage(combo, CB_SETCURSEL, static_cast<uint64_t>(selection), 0);
  }
  void SyncPlaceCombo(LRectanglePicker* picker) {
    // Compares addresses, so the pointer must be to one of this dialog's two pickers; anything but
    // pickerA is taken as the clip B one.
    const int32_t id = picker == &pickerA ? kAEnd : kBStart;
    const int64_t index = PlaceIndexOf(picker->x, picker->y);
    // Must come before the selection: for a custom position the index is 5, and that item has to
    // exist before it can be selected.
    ShowCustomItem(id, index == kCustomPlace);
    PlatformSendDlgItemMessage(hwnd, id, CB_SETCURSEL, static_cast<uint64_t>(index), 0);
  }
  void ShowCustomItem(int32_t id, bool show) {
    const PlatformWindow combo = PlatformGetDlgItem(hwnd, id);
    // Looking the item up first keeps repeated calls harmless: "Custom" is never added twice, and
    // nothing is deleted when it is already gone.
    const int64_t at = FindItemByData(combo, kCustomPlace);
    if (show && at < 0) AddItem(combo, u"Custom", kCustomPlace);
    if (!show && at >= 0) PlatformSendMessage(combo, CB_DELETESTRING, static_cast<uint64_t>(at), 0);
  }
};

// Reuses the slide dialog and its template, but puts a count edit with a spin control where the
// ease list was. The positions still go through the base class; the count is kept beside params.
class LBounceDialog : public LSlideDialog {
 public:
  LBounceDialog(PlatformWindow parent, int64_t* duration, int64_t maximum, const LSlideParams& params, int32_t count)
      : LSlideDialog(parent, duration, maximum, params), count(count) {}

  void OnInitDialog() override {
    // The base class runs first because the code below replaces the title it set and measures the
    // ease list it filled.
    LSlideDialog::OnInitDialog();
    SetWindowTitle(this, u"Bounce Properties");
    const PlatformWindow ease = PlatformGetDlgItem(hwnd, kEase);
    LRect place{};
    PlatformGetWindowRect(ease, &place);
    LPoint corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
    // The window rectangle is in screen coordinates, while child windows are placed in the
    // dialog's client coordinates.
    PlatformMapWindowPoints(0, hwnd, corners, 2);
    if (PlatformGetFocus() == ease) PlatformSendMessage(hwnd, WM_NEXTDLGCTL, 0, 0);
    ShowItem(this, kEase, false);
    PlatformEnableWindow(ease, false);
    SetItemText(this, kEaseLabel, u"Number of Bounces:");
    // Bounce has no ease mode. OnCommand ignores the hidden list, so this 0 stays until the text
    // is written.
    params.easeMode = 0;
    // The edit and the spin control share the old list's width: with w at 100 the edit is 83 wide
    // and the spin control starts 83 from its left edge.
    const int32_t w = corners[1].x - corners[0].x, h = corners[1].y - corners[0].y, spinWidth = 17;
    PlatformCreateWindow(WS_EX_CLIENTEDGE, kEditClassName, u"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, corners[0].x, corners[0].y,
                         w - spinWidth, h > 0 ? h : 20, hwnd, kCountEdit, nullptr);
    PlatformCreateWindow(0, kUpDownClassName, u"",
                         WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT |
                             UDS_HOTTRACK,
                         corners[0].x + w - spinWidth, corners[0].y, spinWidth, h > 0 ? h : 20, hwnd, kCountSpin,
                         nullptr);
    InitSpinControl(this, kCountSpin, 1, 5, 1);
    PlatformSetDlgItemText(hwnd, kCountEdit, Widen(std::to_string(count).c_str()).c_str());
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    if (id != kEase) LSlideDialog::OnCommand(id, code);
  }

  bool OnOK() override {
    count = static_cast<int32_t>(GetBuddyEditInt(this, kCountSpin));
    // ES_NUMBER keeps out letters but not large numbers, so a typed 9 gets this far. Returning
    // false refuses the OK.
    if (count < 1 || count > 5) {
      ShowBalloonTipOnItem(hwnd, &balloon, kCountEdit, u"Number of bounces should be from 1 to 5.", TTI_WARNING, u"");
      return false;
    }
    return LSlideDialog::OnOK();
  }

  int32_t count;
};

// Writes the numbers in the order clip A end, clip B start, flag, ease mode: Right to Center with
// "Ease out" gives "100 50 50 50 0 2".
std::u16string FormatSlide(const LSlideParams& p) {
  char text[kTransitionTextMax + 1];
  std::snprintf(text, sizeof text, "%i %i %i %i %i %i", p.aEndX, p.aEndY, p.bStartX, p.bStartY, p.flag ? 1 : 0,
                p.easeMode);
  return Widen(text);
}

}  // namespace

bool EditSlideProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  if (!parameters || !duration) return false;
  // The dialog works on a local value, already limited to the maximum: 12000 with a maximum of
  // 8000 opens at 8000. The caller's texts and duration change only after the dialog was
  // confirmed.
  int64_t value = *duration < maximum ? *duration : maximum;
  LSlideDialog dialog(parent, &value, maximum, ParseSlideParams(parameters->c_str()));
  if (!RunTransitionDialog(&dialog, kTemplate)) return false;
  *parameters = FormatSlide(dialog.params);
  *duration = value;
  return true;
}

bool EditBounceProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  if (!parameters || !duration) return false;
  int64_t fields[7] = {};
  // The count is the seventh number, after the six slide ones. With fewer than seven read, the
  // dialog starts at 3 bounces.
  const int32_t count = ScanTransitionInts(parameters->c_str(), fields, 7) == 7 ? static_cast<int32_t>(fields[6]) : 3;
  int64_t value = *duration < maximum ? *duration : maximum;
  LBounceDialog dialog(parent, &value, maximum, ParseSlideParams(parameters->c_str()), count);
  if (!RunTransitionDialog(&dialog, kTemplate)) return false;
  *parameters = FormatSlide(dialog.params) + u" " + Widen(std::to_string(dialog.count).c_str());
  *duration = value;
  return true;
}
