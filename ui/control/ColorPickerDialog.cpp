/*
 * Runs the colour picker dialog around one model that holds the current colour. OnInitDialog
 * creates the controls, ShowColour fills them from the model and Relayout places them. Afterwards
 * each input, whether slider, edit, hex text, field pick, swatch or eyedropper, first changes the
 * model and then calls ShowColour, which writes the result to the other controls. Those writes
 * raise notifications of their own, so the busy counter makes OnCommand ignore them.
 * RunColorPickerModal is the simple entry: it unpacks a COLORREF, runs the dialog and writes the
 * colour back on success.
 */
#include "ui/control/ColorPickerDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/Trackbar.h"
#include "platform/controls/UpDown.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/dark/DarkEdit.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/dark/DialogTemplates.h"
#include "ui/window/ControlValues.h"
#include "ui/window/DialogItems.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/StandardControlCreation.h"

namespace {

// This order is the component index used throughout: sliders, ranges, names and help rows all
// follow it. Indexes 0..2 are the HSV side and 3..5 map to rgb[index - 3].
constexpr int32_t kModeIds[6] = {kPickModeHue, kPickModeSaturation, kPickModeValue,
                                 kPickModeRed, kPickModeGreen,      kPickModeBlue};
constexpr const char16_t* kModeNames[6] = {u"Hue", u"Saturation", u"Value", u"Red", u"Green", u"Blue"};
constexpr int32_t kRanges[6] = {360, 100, 100, 255, 255, 255};
// Per component: slider id = mode + 1, its command + 2, up-down + 3, edit
// + 4.
int32_t SliderId(int32_t i) { return kModeIds[i] + 1; }
int32_t SliderCommand(int32_t i) { return kModeIds[i] + 2; }
int32_t UpDownId(int32_t i) { return kModeIds[i] + 3; }
int32_t EditId(int32_t i) { return kModeIds[i] + 4; }

// Asked for a window when RunColorPickerModal gets no owner; while it is null, such a call fails.
LMainWindowSource g_mainWindowSource = nullptr;

// A counter rather than a flag, because holds nest: OnInitDialog holds and calls ShowColour, which
// holds again. Commands are heard again when the outermost hold ends.
struct LBusyHold {
  explicit LBusyHold(int32_t* counter) : counter(counter) { ++*counter; }
  ~LBusyHold() { --*counter; }
  int32_t* counter;
};

void HueStops(LGradientSlider& slider) {
  const uint32_t stops[7] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x0000FF};
  for (int i = 0; i < 7; ++i) slider.AddStop(stops[i], i / 6.0f);
}

// Up to three controls share one text; a 0 fills an unused place and is skipped when the tools are
// added.
struct LTipText {
  int32_t ids[3];
  const char16_t* text;
};

const LTipText kTips[] = {
    {{2002, 0, 0}, u"Select this to adjust the Hue independently of Saturation and Value"},
    {{2003, 2005, 2006}, u"The specific shade of color"},
    {{2008, 0, 0}, u"Select this to adjust the Saturation independently of the Hue and Value"},
    {{2009, 2011, 2012}, u"How vivid or intense the color appears"},
    {{2014, 0, 0}, u"Select this to adjust the Value independently of the Hue and Saturation"},
    {{2015, 2017, 2018}, u"How light or dark the color appears"},
    {{2020, 0, 0}, u"Select this to adjust the Red channel independently of Blue and Green"},
    {{2021, 2023, 2024}, u"The amount of Red in the color"},
    {{2026, 0, 0}, u"Select this to adjust the Green channel independently of Red and Blue"},
    {{2027, 2029, 2030}, u"The amount of Green in the color"},
    {{2032, 0, 0}, u"Select this to adjust the Blue channel independently of Red and Green"},
    {{2033, 2035, 2036}, u"The amount of Blue in the color"},
    {{2038, 0, 0},
     u"This shows the newly selected color in this dialog, along with the current color that it will be replacing"},
    {{2039, 0, 0}, u"This will allow you to use the eyedropper to sample a color from anywhere on the screen"},
    {{2040, 2041, 0}, u"How transparent or opaque the final color is"},
    {{2043, 2044, 0}, u"The hexadecimal value of the newly selected color"},
    {{2061, 0, 0}, u"Store the currently selected color in the highlighted swatch"},
};

// One tooltip window for the dialog with a tool for every control that
// exists (the opacity controls only with opacity on).
PlatformWindow AddPickerTips(PlatformWindow dialog) {
  PlatformWindow tip =
      PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                           dialog, 0, nullptr);
  if (!tip) return 0;
  auto add = [&](int32_t id, const char16_t* text) {
    PlatformWindow control = PlatformGetDlgItem(dialog, id);
    if (!control) return;
    LToolInfo info;
    // TTF_IDISHWND says that the id is the control's window handle, and TTF_SUBCLASS lets the
    // tooltip watch that control's mouse messages by itself, so the dialog need not relay them.
    info.flags = TTF_IDISHWND | TTF_SUBCLASS;
    info.window = control;
    info.id = static_cast<uint64_t>(control);
    info.text = text;
    PlatformSendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  };
  for (const LTipText& t : kTips)
    for (int32_t id : t.ids)
      if (id) add(id, t.text);
  for (int32_t id = kFirstColorSwatchId; id < kFirstColorSwatchId + kColorSwatchCount; ++id)
    add(id, u"Swatches can be used to store and retrieve commonly used colors");
  return tip;
}

// The context is the dialog that OnOK passes along. Button 6 alone yields true; another result
// counts as a refusal.
bool AskReplaceFirstSwatch(void* context, bool* doNotAsk) {
  auto* dialog = static_cast<LColorPickerDialog*>(context);
  const LTaskDialogButton buttons[2] = {{6, u"Replace Swatch"}, {7, u"Do Not Set Swatch"}};
  return ShowMessageBoxWithCheck(dialog->hwnd, u"Do you want to replace the first swatch?", u"No Empty Swatches",
                                 u"Do not ask me again", doNotAsk, buttons, 2, 0x20) == 6;
}

}  // namespace

void SetColorPickerMainWindowSource(LMainWindowSource source) { g_mainWindowSource = source; }

// Without an alpha argument the colour is opaque and the opacity row is not created. The start
// colour is kept apart from the model, which changes as the user edits.
LColorPickerDialog::LColorPickerDialog(uint8_t r, uint8_t g, uint8_t b)
    : model(r, g, b, 255), start{r, g, b}, startAlpha(255), opacity(false), swatches(false), field(r, g, b) {}

LColorPickerDialog::LColorPickerDialog(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha)
    : model(r, g, b, alpha), start{r, g, b}, startAlpha(alpha), opacity(true), swatches(true), field(r, g, b) {}

// OnDestroy zeroes the tooltip handle, so a dialog that went through it does not destroy that
// window twice. Capture is given back just when an armed eyedropper still holds it.
LColorPickerDialog::~LColorPickerDialog() {
  if (eyedropperArmed && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
  DestroyBalloonTip(&balloon);
  if (tooltip) PlatformDestroyWindow(tooltip);
}

void LColorPickerDialog::OnInitDialog() {
  // Held for the whole setup: filling the edits raises EN_CHANGE, which would otherwise be read as
  // typing and written into the model while half the controls do not exist yet.
  LBusyHold hold(&busy);
  SetWindowTitle(this, u"Edit Colors");
  CreateOkCancelHelp(this);
  const LStaticStyle lpc{WS_CHILD | WS_VISIBLE, 0};
  CreateCustomControl(this, kColorFieldId, lpc);
  field.Attach(this, kColorFieldId);
  field.sink = this;
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    CreateCustomControl(this, kFirstColorSwatchId + i, {WS_CHILD | WS_VISIBLE | WS_BORDER, 0});
    swatchPatches[i].Attach(this, kFirstColorSwatchId + i);
    // With this id set, a click on the patch arrives in OnCommand as the swatch's own command.
    swatchPatches[i].controlId = kFirstColorSwatchId + i;
  }
  CreateDialogControl(this, kSetToSwatchId, kButtonClassName, u"Set to Swatch", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0);
  DarkThemeButton(this, kSetToSwatchId);
  CreateCustomControl(this, kColorPreviewId, lpc);
  preview.Attach(this, kColorPreviewId);
  preview.split = true;
  // The "Current" half is set once, here; ShowColour updates the other half.
  preview.colour2 = ColorrefOf(start);
  preview.alpha2 = startAlpha;
  for (int32_t i = 0; i < 6; ++i) {
    CreateCustomControl(this, SliderId(i), lpc);
    sliders[i].Attach(this, SliderId(i));
    sliders[i].commandId = SliderCommand(i);
    sliders[i].SetRange(static_cast<float>(kRanges[i]));
    CreateDialogControl(this, EditId(i), kEditClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL,
                        WS_EX_CLIENTEDGE);
    // UDS_SETBUDDYINT makes the up-down write its position into its buddy edit, which is why
    // ShowColour sets the up-down and does not touch the edit's text.
    CreateDialogControl(this, UpDownId(i), kUpDownClassName, u"",
                        WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0);
    InitSpinControl(this, UpDownId(i), 0, kRanges[i], 1);
    // WS_GROUP on the first button alone opens one group for the six, so checking one clears the
    // others.
    CreateDialogControl(this, kModeIds[i], kButtonClassName, kModeNames[i],
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 0);
    DarkThemeRadioButton(this, kModeIds[i]);
  }
  // Slider 1, saturation, gets no stops here: its colours depend on the current hue and value, so
  // ShowColour rebuilds them each time.
  HueStops(sliders[0]);
  sliders[2].AddStop(0, 0), sliders[2].AddStop(0xFFFFFF, 1);
  sliders[3].AddStop(0, 0), sliders[3].AddStop(0x0000FF, 1);
  sliders[4].AddStop(0, 0), sliders[4].AddStop(0x00FF00, 1);
  sliders[5].AddStop(0, 0), sliders[5].AddStop(0xFF0000, 1);
  SetChecked(this, kPickModeHue, true);
  CreateDialogControl(this, kEyedropperId, kButtonClassName, u"Pick", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0);
  DarkThemeButton(this, kEyedropperId);
  if (opacity) {
    CreateStaticControl(this, 2041, u"Opacity:", {WS_CHILD | WS_VISIBLE, 0});
    if (PlatformWindow bar = CreateTrackbar(this, kOpacityTrackbarId)) {
      // The range is packed with the minimum in the low word and the maximum in the high word, so
      // 255 << 16 means 0..255.
      PlatformSendMessage(bar, TBM_SETRANGE, 1, 255 << 16);
      PlatformSendMessage(bar, TBM_SETPOS, 1, model.alpha);
    }
  }
  CreateStaticControl(this, 2044, u"Hex Value:", {WS_CHILD | WS_VISIBLE, 0});
  if (PlatformWindow hex = CreateDialogControl(this, kHexEditId, kEditClassName, u"",
                                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {
    PlatformSendMessage(hex, EM_LIMITTEXT, 6, 0);
    DarkThemeEdit(this, kHexEditId);
  }
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    const LStoredSwatch& s = swatches.swatches[i];
    swatchPatches[i].colour1 = ColorrefOf(s.rgb);
    swatchPatches[i].alpha1 = s.alpha;
    swatchPatches[i].filled = s.filled;
  }
  // The order matters: the tips are looked up by control id, so the controls must exist first.
  ShowColour();
  tooltip = AddPickerTips(hwnd);
  Relayout();
}

// Places everything in pixels from the bottom edge upward, and the field takes the height that
// remains. Painted controls also get width and height set on their objects, since their Draw works
// from those fields.
void LColorPickerDialog::Relayout() {
  if (!hwnd) return;
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  const int32_t W = client.Width(), H = client.Height(), m = 8, row = 22;
  const int32_t buttons = 30, swatchRows = 2 * 26 + 6;
  // Seven rows for six components, the extra one being the gap between Value and Red. A client
  // height of 600 gives 600 - 30 - 58 - 182 - 8 = 322, and a field 306 high.
  const int32_t rowsTop = H - buttons - swatchRows - 7 * (row + 4) - m;
  // The floor of 40 keeps the field's height positive in a very short window.
  const int32_t fieldH = std::max(40, rowsTop - 2 * m);
  MoveDialogItem(this, kColorFieldId, m, m, W - 2 * m, fieldH);
  field.width = W - 2 * m, field.height = fieldH;
  const int32_t leftW = W * 62 / 100, rightX = leftW + 2 * m;
  for (int32_t i = 0; i < 6; ++i) {
    // Indexes from 3 on skip one row: Red, index 3, sits 4 * 26 = 104 below the first row.
    const int32_t y = rowsTop + (i < 3 ? i : i + 1) * (row + 4);
    MoveDialogItem(this, kModeIds[i], m, y, 80, row);
    MoveDialogItem(this, SliderId(i), m + 84, y, leftW - 84 - 70, row);
    sliders[i].width = leftW - 84 - 70, sliders[i].height = row;
    MoveDialogItem(this, EditId(i), leftW - 62, y, 46, row);
    MoveDialogItem(this, UpDownId(i), leftW - 16, y, 16, row);
  }
  MoveDialogItem(this, 2044, rightX, rowsTop, 70, row);
  MoveDialogItem(this, kHexEditId, rightX + 72, rowsTop, W - rightX - 72 - m, row);
  // The 50 pixels held back take the eyedropper button, 42 wide, and its gap of 6. At W = 500,
  // rightX is 326 and the room is 116, so the cap of 84 applies.
  const int32_t side = std::min(84, W - rightX - m - 50);
  MoveDialogItem(this, kColorPreviewId, rightX, rowsTop + row + 8, side, side);
  preview.width = preview.height = side;
  MoveDialogItem(this, kEyedropperId, rightX + side + 6, rowsTop + row + 8, 42, 42);
  if (opacity) {
    MoveDialogItem(this, 2041, rightX, rowsTop + row + side + 16, 60, row);
    MoveDialogItem(this, kOpacityTrackbarId, rightX + 62, rowsTop + row + side + 16, W - rightX - 62 - m, row);
  }
  // Eight columns with 6 pixels each for gaps: at W = 500 a cell is (500 - 16 - 48) / 8 = 54 wide.
  const int32_t swatchTop = H - buttons - swatchRows, cell = (W - 2 * m - 8 * 6) / 8;
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    // The first row holds seven swatches; index 7 starts the second row at column 0. The "Set to
    // Swatch" button then covers columns 5 and 6 of that row.
    const int32_t r = i < 7 ? 0 : 1, c = i < 7 ? i : i - 7;
    MoveDialogItem(this, kFirstColorSwatchId + i, m + c * (cell + 6), swatchTop + r * 32, cell, 26);
    swatchPatches[i].width = cell, swatchPatches[i].height = 26;
  }
  MoveDialogItem(this, kSetToSwatchId, m + 5 * (cell + 6), swatchTop + 32, 2 * cell + 6, 26);
  MoveDialogItem(this, IDOK, W - 3 * 84 - m, H - buttons + 2, 78, 26);
  MoveDialogItem(this, IDCANCEL, W - 2 * 84 - m, H - buttons + 2, 78, 26);
  MoveDialogItem(this, IDHELP, W - 84 - m, H - buttons + 2, 78, 26);
  // The square: the field's height less room for the ring, beside the strip.
  const int32_t s = std::min(fieldH - 16, field.width - field.CharsToPixelsX(13.5f));
  if (s != field.squareSize) {
    // Field and model must hold the same size, because the field reports picks in pixels of this
    // square and the model has to scale them.
    field.squareSize = model.squareSize = s;
    field.Redraw();
  }
}

// Writes the model's state to every view of it. Call it after each change to the model; it does
// not alter the model itself. With writeHex false the hex edit is left alone, so text and caret
// survive while the user types there.
void LColorPickerDialog::ShowColour(bool writeHex) {
  LBusyHold hold(&busy);
  // Must keep the order of kModeIds, since the index selects both the slider and the up-down.
  const int32_t values[6] = {model.hue, model.saturation, model.value, model.rgb[0], model.rgb[1], model.rgb[2]};
  for (int32_t i = 0; i < 6; ++i) {
    sliders[i].SetValue(static_cast<float>(values[i]));
    if (hwnd)
      if (PlatformWindow spin = PlatformGetDlgItem(hwnd, UpDownId(i))) PlatformSendMessage(spin, UDM_SETPOS32, 0, values[i]);
  }
  // Six digits and the terminator.
  char16_t hex[7];
  model.HexText(hex);
  if (hwnd && writeHex) SetItemText(this, kHexEditId, hex);
  // The saturation slider runs from the grey of the value to the pure hue.
  uint8_t pure[3];
  HsvToRgb(model.hue / 360.0f, 1, 1, pure);
  sliders[1].ClearStops();
  // Value 60 gives 60 * 255 / 100 = 153, the grey 0x999999, for the slider's left end.
  const uint32_t level = static_cast<uint32_t>(model.value * 255 / 100);
  sliders[1].AddStop(level | level << 8 | level << 16, 0);
  sliders[1].AddStop(ColorrefOf(pure), 1);
  sliders[1].Redraw();
  for (int k = 0; k < 3; ++k) field.rgb[k] = model.rgb[k];
  // Hue, saturation and value are copied instead of being derived from rgb again: a grey has no
  // hue of its own, so the model's hue would be lost.
  field.hue = model.hue, field.saturation = model.saturation, field.value = model.value;
  field.Redraw();
  preview.colour1 = ColorrefOf(model.rgb);
  preview.alpha1 = model.alpha;
  preview.Redraw();
}

// The edited side is the source and the other side is recomputed from it. Doing it the other way
// round would overwrite the new value.
void LColorPickerDialog::ReadSlider(int32_t index) {
  // The fraction is dropped, so a thumb at 90.7 counts as 90, and the ShowColour that follows
  // moves the thumb to that whole number.
  const int32_t v = static_cast<int32_t>(sliders[index].value);
  if (index < 3) {
    (index == 0 ? model.hue : index == 1 ? model.saturation : model.value) = v;
    model.UpdateRgbFromHsv();
  } else {
    model.rgb[index - 3] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    model.UpdateHsvFromRgb();
  }
}

void LColorPickerDialog::ReadEdit(int32_t index) {
  std::u16string text;
  GetItemTextString(this, EditId(index), &text);
  int64_t typed = 0;
  for (char16_t c : text)
    if (c >= u'0' && c <= u'9' && typed < 100000000) typed = typed * 10 + (c - u'0');
  const int32_t held = SpinPositionFor(typed, 0, kRanges[index]);
  if (index < 3) {
    // The HSV side receives the number as typed, while the RGB side stores the held one, which has
    // to fit a byte.
    model.SetTypedHsv(index, typed);
  } else {
    model.rgb[index - 3] = static_cast<uint8_t>(held);
    model.UpdateHsvFromRgb();
  }
}

void LColorPickerDialog::OnCommand(uint16_t id, uint32_t code) {
  // Drops the echoes of the dialog's own writes; without it, ShowColour would set off further
  // reads and further ShowColour calls.
  if (busy) return;
  for (int32_t i = 0; i < 6; ++i) {
    if (id == kModeIds[i]) {
      // Field and model switch mode together, since one paints the axes and the other interprets
      // picks along them. A button that is not checked changes nothing.
      if (IsChecked(this, id)) field.mode = model.mode = id, field.Redraw();
      return;
    }
    if (id == SliderCommand(i)) {
      ReadSlider(i);
      ShowColour();
      return;
    }
    if (id == EditId(i) && code == EN_CHANGE) {
      ReadEdit(i);
      ShowColour();  // an out-of-range number is rewritten with the held one
      return;
    }
  }
  if (id == kHexEditId && code == EN_CHANGE) {
    std::u16string text;
    GetItemTextString(this, kHexEditId, &text);
    // A nonzero result is the character that was refused. The balloon names it, and the full
    // ShowColour then puts the model's digits back into the edit.
    if (char16_t bad = model.ParseHexText(text.c_str())) {
      char16_t message[160];
      FormatHexError(bad, message, 160);
      CreateBalloonTip(hwnd, &balloon, kHexEditId, message, TTI_ERROR, u"");
      ShowColour();
      return;
    }
    ShowColour(false);  // the edit keeps the text as typed
    return;
  }
  if (id == kEyedropperId) {
    ArmEyedropper();
    return;
  }
  // A trackbar reports through WM_HSCROLL, not WM_COMMAND; DialogProc translates that message into
  // this id.
  if (id == kOpacityTrackbarId + 2 && opacity) {
    model.alpha = static_cast<uint8_t>(PlatformSendMessage(PlatformGetDlgItem(hwnd, kOpacityTrackbarId), TBM_GETPOS, 0, 0));
    ShowColour();
    return;
  }
  if (id >= kFirstColorSwatchId && id < kFirstColorSwatchId + kColorSwatchCount) {
    const int32_t index = id - kFirstColorSwatchId;
    // The click may load the swatch's colour and alpha straight into the model. When it reports
    // that it did, hue, saturation and value have to be brought in line.
    if (swatches.Click(index, model.rgb, &model.alpha)) model.UpdateHsvFromRgb();
    // All patches are refreshed because selecting one can deselect another.
    for (int32_t i = 0; i < kColorSwatchCount; ++i) {
      swatchPatches[i].selected = swatches.swatches[i].selected;
      swatchPatches[i].Redraw();
    }
    ShowColour();
    return;
  }
  if (id == kSetToSwatchId) {
    int32_t where = 0;
    // Result 1 means that swatch `where` already has this colour, 2 that none is empty and none is
    // chosen. Otherwise the colour was stored at `where`, and the patch must be updated to match.
    const int32_t result = swatches.SetToSwatch(model.rgb, model.alpha, &where);
    if (result == 1)
      ShowBalloonTipOnItem(hwnd, &balloon, kFirstColorSwatchId + where, u"Selected color already set here.", TTI_WARNING,
                           u"");
    else if (result == 2)
      CreateBalloonTip(hwnd, &balloon, kFirstColorSwatchId + kColorSwatchCount - 1,
                       u"Please select which swatch you want to replace.", TTI_WARNING, u"No Empty Swatches");
    else {
      swatchPatches[where].colour1 = ColorrefOf(model.rgb);
      swatchPatches[where].alpha1 = model.alpha;
      swatchPatches[where].filled = true;
      swatchPatches[where].Redraw();
    }
  }
}

int32_t LColorPickerDialog::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_COMMAND && (wparam & 0xFFFF) == kEyedropperId) {
    ArmEyedropper();
    return 1;
  }
  // Goes on to the base class after handling, unlike the eyedropper branches, which end with 1.
  if (message == WM_HSCROLL && opacity && static_cast<PlatformWindow>(lparam) == PlatformGetDlgItem(hwnd, kOpacityTrackbarId))
    OnCommand(kOpacityTrackbarId + 2, 0);
  if (message == WM_LBUTTONUP && eyedropperArmed) {
    // The casts keep the sign: under capture the button may be released left of or above the
    // client area, where 0xFFF6 means -10.
    LPoint point{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
    PlatformClientToScreen(hwnd, &point);
    ReleaseEyedropper(point.x, point.y);
    return 1;
  }
  return LWindow::DialogProc(message, wparam, lparam);
}

void LColorPickerDialog::ArmEyedropper() {
  eyedropperArmed = true;
  // Capture brings the button release to this window even when it happens elsewhere on the screen.
  if (hwnd) PlatformSetCapture(hwnd);
}

// Expects screen coordinates. The flag is cleared first, so a second call does nothing, and a
// pixel that cannot be picked leaves the colour as it was.
void LColorPickerDialog::ReleaseEyedropper(int32_t screenX, int32_t screenY) {
  if (!eyedropperArmed) return;
  eyedropperArmed = false;
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
  if (model.PickScreenPixel(screenX, screenY)) ShowColour();
}

void LColorPickerDialog::OnFieldPick(int32_t code, int64_t wparam, int64_t lparam) {
  // A pick that the model turns down causes no repaint.
  if (!model.OnFieldPick(code, wparam, lparam)) return;
  ShowColour();
}

void LColorPickerDialog::OnDestroy() {
  DestroyBalloonTip(&balloon);
  if (tooltip) PlatformDestroyWindow(tooltip);
  tooltip = 0;
  LWindow::OnDestroy();
}

bool LColorPickerDialog::OnOK() {
  // Runs before the dialog closes, so the question about replacing a swatch can still use this
  // window as its parent.
  const int32_t stored = swatches.StoreOnOk(model.rgb, model.alpha, &AskReplaceFirstSwatch, this);
  (void)stored;
  return true;
}

// With the cursor over the field, a balloon explains the axes of the current mode; anywhere else
// the help topic opens. Cursor and window rectangle are both in screen coordinates.
void LColorPickerDialog::OnHelp() {
  LPoint cursor;
  PlatformGetCursorPos(&cursor);
  LRect fieldRect;
  if (field.hwnd && PlatformGetWindowRect(field.hwnd, &fieldRect) && cursor.x >= fieldRect.left &&
      cursor.x < fieldRect.right && cursor.y >= fieldRect.top && cursor.y < fieldRect.bottom) {
    // One row per mode in the order of kModeIds: strip, horizontal axis, vertical axis. The rows
    // must agree with what LColorField::DrawSurface paints; Blue, for example, has Green across
    // and Red upward.
    static const char16_t* const kAxes[6][3] = {{u"Hue", u"Saturation", u"Value"},  {u"Saturation", u"Hue", u"Value"},
                                                {u"Value", u"Hue", u"Saturation"},  {u"Red", u"Green", u"Blue"},
                                                {u"Green", u"Red", u"Blue"},         {u"Blue", u"Green", u"Red"}};
    int32_t mode = 0;
    for (int32_t i = 0; i < 6; ++i)
      if (kModeIds[i] == field.mode) mode = i;
    const std::u16string text = std::u16string(u"The color slider on the right allows you to adjust the ") +
                                kAxes[mode][0] + u".\nThe box on the left has " + kAxes[mode][1] +
                                u" on the horizontal axis, and " + kAxes[mode][2] +
                                u" on the vertical axis.\nThe radio buttons below determine what value is edited by the slider.";
    ShowBalloonTipOnItem(hwnd, &balloon, kColorFieldId, text.c_str(), 0, u"");
    return;
  }
  OpenHelpTopic(u"colorpickerdlgadvanced");
}

bool RunColorPickerModal(uint32_t* colorref, PlatformWindow owner) {
  // A dialog opened from another dialog stays over that one.
  PlatformWindow main = owner ? owner : g_mainWindowSource ? g_mainWindowSource() : 0;
  // Returns before a dialog is built when there is no window to own it or nowhere to put the
  // result.
  if (!main || !colorref) return false;
  // Red is the low byte: 0x3366CC opens with red 0xCC, green 0x66 and blue 0x33. This constructor
  // leaves opacity off, so no alpha is asked for or returned.
  LColorPickerDialog dialog(static_cast<uint8_t>(*colorref), static_cast<uint8_t>(*colorref >> 8),
                            static_cast<uint8_t>(*colorref >> 16));
  // On failure the caller's colour stays untouched.
  if (!RunModalTemplateDialog(&dialog, main, 65.5f, 43.0f)) return false;
  *colorref = ColorrefOf(dialog.model.rgb);
  return true;
}
