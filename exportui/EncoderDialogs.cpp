/*
 * Runs the "Video Output Options" dialog over a caller's LExportSettings and, through the
 * dispatcher, saves the record after OK. The dialog is compiled in memory from a table of
 * controls, filled from the record in OnInitDialog, kept consistent by OnCommand while the user
 * edits, and read back in OnOK. The guard_ flag separates the code's own writes to the controls
 * from the user's. RunEncoderSettingsDialog wraps the dispatcher and copies the lossless mode into
 * the codec blocks first and out of them after OK.
 */
#include "exportui/EncoderDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "app/KnowledgeBaseArticle.h"
#include "export/settings/ExportSettings.h"
#include "exportui/FormatTexts.h"
#include "exportui/VideoOutputRules.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TaskDialog.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/UpDown.h"
#include "ui/dark/DarkUpDown.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/ControlLists.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr int32_t kOptionsHelpArticle = 10070;
constexpr double kMaxOptionsRate = 1000000.0;

// The order matters: the position in the list is the index that OutputAspectIndex returns and
// KeepOutputAspect receives.
const char16_t* const kAspects[] = {u"4:3 (Standard TV)", u"16:9 (Widescreen TV)", u"21:9 (Ultra-widescreen TV)"};

// Reads the number from the up-down control rather than from the edit's text. The error flag is
// not passed on, so callers check or clamp the number themselves.
int32_t SpinValue(PlatformWindow dialog, int32_t id) {
  int32_t failed = 0;
  return static_cast<int32_t>(
      PlatformSendDlgItemMessage(dialog, id, UDM_GETPOS32, 0, reinterpret_cast<int64_t>(&failed)));
}

void SetSpin(PlatformWindow dialog, int32_t id, int32_t value) {
  PlatformSendDlgItemMessage(dialog, id, UDM_SETPOS32, 0, value);
}

bool Checked(PlatformWindow dialog, int32_t id) { return PlatformIsDlgButtonChecked(dialog, id) != 0; }

void Enable(PlatformWindow dialog, int32_t id, bool on) {
  if (PlatformWindow item = PlatformGetDlgItem(dialog, id)) PlatformEnableWindow(item, on);
}

class LVideoOutputOptionsDialog final : public LWindow {
 public:
  explicit LVideoOutputOptionsDialog(LExportSettings* settings) : s_(settings) {}
  ~LVideoOutputOptionsDialog() override { DestroyBalloonTip(&balloon_); }

  // A positive fixedFrameRate locks the rate: the dialog then shows that rate, disables the rate
  // controls and leaves frameRate untouched on OK.
  bool RateMayChange() const { return s_->fixedFrameRate <= 0; }

  void OnInitDialog() override {
    // These dialogs are always drawn in the classic light style.
    DisableDarkTheme();
    // Held through the whole setup, because setting a spin position writes the edit beside it, and
    // the resulting EN_CHANGE would make OnCommand recompute sizes from half-filled controls.
    guard_ = true;
    PlatformCheckDlgButton(hwnd, kOptionsResizeId, s_->resize ? 1 : 0);
    InitSpinControl(this, kOptionsWidthSpinId, 1, kOutputOptionsMaxSide, 1);
    InitSpinControl(this, kOptionsHeightSpinId, 1, kOutputOptionsMaxSide, 1);
    SetSpin(hwnd, kOptionsWidthSpinId, s_->width);
    SetSpin(hwnd, kOptionsHeightSpinId, s_->height);
    for (const char16_t* a : kAspects) AddComboBoxString(this, kOptionsAspectListId, a);
    PlatformSendDlgItemMessage(hwnd, kOptionsAspectListId, CB_SETCURSEL,
                               static_cast<uint64_t>(OutputAspectIndex(s_->width, s_->height)), 0);
    PlatformCheckDlgButton(hwnd, kOptionsKeepAspectId, s_->resizeKeepRatio ? 1 : 0);
    PlatformCheckDlgButton(hwnd, kOptionsLimitRateId, RateMayChange() && s_->changeFrameRate ? 1 : 0);
    // A stored rate below 1.0 is shown as 1, so an unset 0 appears as "1.00". A fixed rate of 25
    // appears as "25.00".
    const double shown = RateMayChange() ? (s_->frameRate < 1.0 ? 1.0 : s_->frameRate) : s_->fixedFrameRate;
    PlatformSetDlgItemText(hwnd, kOptionsRateEditId, RateEntry("%.2f", shown).c_str());
    CenterOnParent(hwnd);
    guard_ = false;
  }

  void OnUpdateControls() override {
    const bool resize = Checked(hwnd, kOptionsResizeId);
    // Relies on consecutive ids: 103 to 108 are the spin, edit and label of the width, then those
    // of the height.
    for (int32_t id = kOptionsWidthSpinId; id <= kOptionsWidthSpinId + 5; ++id) Enable(hwnd, id, resize);
    Enable(hwnd, kOptionsKeepAspectId, resize);
    Enable(hwnd, kOptionsAspectListId, resize && Checked(hwnd, kOptionsKeepAspectId));
    Enable(hwnd, kOptionsLimitRateId, RateMayChange());
    const bool rate = RateMayChange() && Checked(hwnd, kOptionsLimitRateId);
    // Ids 115 to 117 are the rate's spin, edit and label.
    for (int32_t id = kOptionsRateSpinId; id <= kOptionsRateSpinId + 2; ++id) Enable(hwnd, id, rate);
  }

  // Sorts notifications into size changes and the rest. A size change recomputes both sides, while
  // other commands only refresh which controls are enabled.
  void OnCommand(uint16_t id, uint32_t code) override {
    if (guard_) return;
    bool widthChanged = false;
    if (id == kOptionsWidthEditId && code == EN_CHANGE) {
      // Turning the constraint on or choosing another ratio counts as a width change, so the width
      // stays the leading side and the height is fitted to it.
      widthChanged = true;
    } else if ((id == kOptionsKeepAspectId || id == kOptionsAspectListId) && code != EN_CHANGE) {
      widthChanged = true;
    } else if (!(id == kOptionsHeightEditId && code == EN_CHANGE)) {
      OnUpdateControls();
      return;
    }
    // SetSpin below changes the edits and so raises EN_CHANGE again. Without the guard, correcting
    // the height would come back as a height edit and recompute the width in turn.
    guard_ = true;
    int32_t w = SpinValue(hwnd, kOptionsWidthSpinId), h = SpinValue(hwnd, kOptionsHeightSpinId);
    if (Checked(hwnd, kOptionsKeepAspectId)) {
      // With nothing selected the list answers a negative index, and the first ratio, 4:3, is
      // used.
      const int64_t index = PlatformSendDlgItemMessage(hwnd, kOptionsAspectListId, CB_GETCURSEL, 0, 0);
      KeepOutputAspect(index < 0 ? 0 : static_cast<int32_t>(index), widthChanged, &w, &h);
    } else {
      w = std::clamp(w, 1, kOutputOptionsMaxSide);
      h = std::clamp(h, 1, kOutputOptionsMaxSide);
    }
    // A side is written only when its number has to change, so the field being typed in is left
    // alone while its value is acceptable.
    if (SpinValue(hwnd, kOptionsWidthSpinId) != w) SetSpin(hwnd, kOptionsWidthSpinId, w);
    if (SpinValue(hwnd, kOptionsHeightSpinId) != h) SetSpin(hwnd, kOptionsHeightSpinId, h);
    guard_ = false;
    OnUpdateControls();
  }

  // The result is always false, so OnOK can show the balloon and refuse in a single return
  // statement.
  bool Refuse(int32_t id, const char16_t* text) {
    ShowBalloonTipOnItem(hwnd, &balloon_, id, text, TTI_WARNING, nullptr);
    return false;
  }

  bool OnOK() override {
    s_->resize = Checked(hwnd, kOptionsResizeId);
    // Width, height and the keep-ratio choice are stored only after both sides pass their checks.
    // With resizing off they keep their earlier values.
    if (s_->resize) {
      const int32_t w = SpinValue(hwnd, kOptionsWidthSpinId), h = SpinValue(hwnd, kOptionsHeightSpinId);
      if (w <= 0) return Refuse(kOptionsWidthEditId, u"Invalid width specified");
      if (h <= 0) return Refuse(kOptionsHeightEditId, u"Invalid height specified");
      // The product is taken in 64 bits so that two large sides can't overflow. The limit itself
      // passes quietly: 5000 x 3750 is exactly 18750000, while 5000 x 3752 gives 18760000 and
      // warns. The warning does not refuse the size; the checks below still run.
      if (int64_t{w} * h > 18750000)
        PlatformMessageBox(hwnd,
                           u"The specified resolution settings may require large amount of memory. If an error "
                           u"occurs, try to apply lower width and height.",
                           u"Roduvido Video Editor", MB_OK | MB_ICONWARNING);
      if (w % 2 != 0) return Refuse(kOptionsWidthEditId, u"Width must be an even number");
      if (h % 2 != 0) return Refuse(kOptionsHeightEditId, u"Height must be an even number");
      s_->width = w;
      s_->height = h;
      s_->resizeKeepRatio = Checked(hwnd, kOptionsKeepAspectId);
    }
    // A locked rate forces this to false whatever the check box holds.
    s_->changeFrameRate = RateMayChange() && Checked(hwnd, kOptionsLimitRateId);
    if (s_->changeFrameRate) {
      char16_t text[64] = {};
      PlatformGetDlgItemText(hwnd, kOptionsRateEditId, text, 64);
      text[63] = 0;
      double rate = 0;
      // Text that doesn't yield one number is refused here, together with rates above 1000000.
      if (ScanEntryText(text, u"%lf", &rate, 1) != 1 || rate > kMaxOptionsRate)
        return Refuse(kOptionsRateEditId, u"Invalid framerate specified");
      s_->frameRate = rate;
      if (rate < 1.0) return Refuse(kOptionsRateEditId, u"Frame rate must be at least 1 FPS");
    }
    return true;
  }

  void OnHelp() override { OpenProductKnowledgeBaseArticle(kOptionsHelpArticle); }

 private:
  // Not owned; the caller's record must outlive the dialog, which holds because the dialog runs
  // modally.
  LExportSettings* s_;
  LBalloonTip balloon_;
  // True while the dialog itself writes to its controls; OnCommand ignores notifications
  // meanwhile.
  bool guard_ = false;
};

std::vector<uint8_t> OptionsTemplate() {
  // The buttons are placed from the right and bottom edges. Each is 50 wide with a gap of 4, so
  // Help ends at 230 - 57 + 50 = 223, which leaves a margin of 7.
  constexpr int16_t kW = 230, kH = 132;
  // UDS_SETBUDDYINT makes the spin write its position into the edit as a whole number. The rate
  // spin below is built without that style, because its edit holds a fraction such as 29.97.
  constexpr uint32_t kSpin = kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
  constexpr uint32_t kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  const LDialogTableItem items[] = {
      {kButtonClassName, kOptionsResizeId, u"Resize Video", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 120, 10},
      {kStaticClassName, 105, u"Width:", kChild | SS_LEFT, 0, 17, 24, 40, 8},
      {kEditClassName, kOptionsWidthEditId, u"", kEdit | ES_NUMBER, 0, 60, 22, 50, 12},
      {kUpDownClassName, kOptionsWidthSpinId, u"", kSpin, 0, 110, 22, 10, 12},
      {kStaticClassName, 108, u"Height:", kChild | SS_LEFT, 0, 17, 40, 40, 8},
      {kEditClassName, kOptionsHeightEditId, u"", kEdit | ES_NUMBER, 0, 60, 38, 50, 12},
      {kUpDownClassName, kOptionsHeightSpinId, u"", kSpin, 0, 110, 38, 10, 12},
      {kButtonClassName, kOptionsKeepAspectId, u"Constrain Aspect Ratio", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
       17, 56, 96, 10},
      {kComboBoxClassName, kOptionsAspectListId, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 116, 54,
       107, 80},
      {kButtonClassName, kOptionsLimitRateId, u"Limit Frame Rate", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 74,
       120, 10},
      {kStaticClassName, 117, u"Frames Per Second:", kChild | SS_LEFT, 0, 17, 91, 70, 8},
      {kEditClassName, kOptionsRateEditId, u"", kEdit, 0, 90, 89, 50, 12},
      {kUpDownClassName, kOptionsRateSpinId, u"", kChild | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 140, 89, 10, 12},
      {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kW - 165, kH - 21, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, kW - 111, kH - 21, 50, 14},
      {kButtonClassName, IDHELP, u"Help", kChild | WS_TABSTOP, 0, kW - 57, kH - 21, 50, 14},
  };
  // The table refers to the local items array, so it is compiled to bytes before the function
  // returns.
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  table.cx = kW;
  table.cy = kH;
  table.caption = u"Video Output Options";
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  return PlatformCompileDialogTable(table);
}

// AVI has two codec blocks and both get the mode, so it applies whichever codec is in use. Other
// types than the four named here are left unchanged.
void CarryLosslessIn(LExportSettings& s, int32_t mode) {
  if (s.outputType == kOutputAvi) {
    s.aviH264.losslessType = s.aviMpeg4.losslessType = mode;
  } else if (s.outputType == kOutputMp4 || s.outputType == kOutputMov || s.outputType == kOutputMkv) {
    s.video.losslessType = mode;
  }
}

// For AVI the H.264 block is asked first, and the MPEG-4 block only when the first holds a value
// outside 0 to 2: -1 and 2 give 2. Types without a lossless setting give 0.
int32_t LosslessOut(const LExportSettings& s) {
  auto valid = [](int32_t m) { return m >= 0 && m <= 2; };
  if (s.outputType == kOutputAvi) {
    if (valid(s.aviH264.losslessType)) return s.aviH264.losslessType;
    return valid(s.aviMpeg4.losslessType) ? s.aviMpeg4.losslessType : 0;
  }
  if (s.outputType == kOutputMp4 || s.outputType == kOutputMov || s.outputType == kOutputMkv)
    return valid(s.video.losslessType) ? s.video.losslessType : 0;
  return 0;
}

}  // namespace

// The dialog object and the template bytes live on this stack frame, which is enough because the
// call returns only once the dialog has closed. A result other than IDOK counts as Cancel.
bool ShowVideoOutputOptions(PlatformWindow owner, LExportSettings& settings) {
  LVideoOutputOptionsDialog dialog(&settings);
  const std::vector<uint8_t> bytes = OptionsTemplate();
  return PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                        reinterpret_cast<int64_t>(&dialog)) == IDOK;
}

// Types 0 to 21 are refused except kOutputHls; numbers outside that range, such as -1 or 22, get
// the default dialog.
bool HasEncoderSettingsDialog(int32_t outputType) { return outputType == kOutputHls || outputType < 0 || outputType > 21; }

bool ShowEncoderSettingsDialog(PlatformWindow owner, LExportSettings& settings, const ExportAudioInfo* source) {
  (void)source;
  // The format families' own dialogs come later; until then their types
  // answer Cancel and nothing changes.
  if (!HasEncoderSettingsDialog(settings.outputType)) return false;
  if (!ShowVideoOutputOptions(owner, settings)) return false;
  settings.SaveToRegistry(settings.outputType);
  return true;
}

bool RunEncoderSettingsDialog(PlatformWindow owner, LExportSettings& settings, int32_t* losslessMode,
                              const ExportAudioInfo* source) {
  // Done before the dialog opens so that it starts from the export's current choice. *losslessMode
  // itself is written only after OK.
  CarryLosslessIn(settings, *losslessMode);
  if (!ShowEncoderSettingsDialog(owner, settings, source)) return false;
  *losslessMode = LosslessOut(settings);
  return true;
}
