/*
 * Lets the user change the stabiliser settings inside a filter description through a modal dialog
 * built from a table in code. The settings are parsed into a working configuration; choosing a
 * preset, confirming the advanced dialog and resetting all change that configuration, and OK
 * writes it back to the caller's string. The advanced and encoder dialogs are reached through
 * callbacks kept in one shared variable, which has to be set before the dialog opens for their
 * buttons to be enabled.
 */
#include "effectsui/StabiliserOptionsDialog.h"

#include <iterator>

#include "effects/vdfilter/VdFilterHost.h"
#include "export/stabilise/StabilizeJob.h"
#include "export/stabilise/StabilizerSettings.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TaskDialog.h"
#include "ui/window/DialogRunners.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// Positions and sizes are in dialog units. The height of 80 for the preset list includes its
// dropped-down part, as is usual for a combo box.
const LDialogTableItem kItems[] = {
    {kStaticClassName, -1, u"Deshaker:", kChild | SS_LEFT, 0, 7, 9, 50, 10},
    {kComboBoxClassName, kStabiliserPresets, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 60, 7, 130,
     80},
    {kButtonClassName, kStabiliserAdvanced, u"Advanced...", kChild | WS_TABSTOP, 0, 196, 7, 57, 14},
    {kStaticClassName, -1, u"Encoder:", kChild | SS_LEFT, 0, 7, 29, 50, 10},
    {kStaticClassName, kStabiliserEncoderText, u"", kChild | SS_LEFT, 0, 60, 29, 130, 10},
    {kButtonClassName, kStabiliserEncoderOptions, u"Options...", kChild | WS_TABSTOP, 0, 196, 27, 57, 14},
    {kButtonClassName, kStabiliserReset, u"Reset to Default", kChild | WS_TABSTOP, 0, 7, 52, 70, 14},
    {kButtonClassName, 1, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 95, 52, 50, 14},
    {kButtonClassName, 2, u"Cancel", kChild | WS_TABSTOP, 0, 149, 52, 50, 14},
    {kButtonClassName, 9, u"Help", kChild | WS_TABSTOP, 0, 203, 52, 50, 14},
};
// The size follows from the items plus a margin of 7: the Help button ends at 203 + 50 = 253
// across and 52 + 14 = 66 down, which gives 260 by 73.
const LDialogTable kTable[] = {
    {kStabiliserDialogTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, 0, 0, 0,
     260, 73, u"Deshaker Options", 0, kItems, static_cast<int32_t>(std::size(kItems))},
};

// Shared by every run of the dialog; the callbacks are null until SetStabiliserDialogs copies a
// set in.
LStabiliserDialogs registered;

class LStabiliserOptionsDialog : public LWindow {
 public:
  // Dereferences the pointer at once and keeps it for OnOK, so it must not be null and must
  // outlive the dialog.
  explicit LStabiliserOptionsDialog(std::string* description)
      : description(description), working(StabilizerSettingsOf(*description)) {}

  void OnInitDialog() override {
    const PlatformWindow presets = PlatformGetDlgItem(hwnd, kStabiliserPresets);
    // The loop includes the custom preset as the last item. The presets are added in number order
    // because ShowPreset and ApplyPreset use the preset number as the list position.
    for (int32_t i = 0; i <= kDeshakerCustomPreset; ++i) {
      const std::string name = DeshakerPresetName(i);
      const std::u16string wide(name.begin(), name.end());
      PlatformSendMessage(presets, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(wide.c_str()));
    }
    ShowPreset();
    PlatformEnableWindow(PlatformGetDlgItem(hwnd, kStabiliserAdvanced), registered.configure != nullptr);
    PlatformEnableWindow(PlatformGetDlgItem(hwnd, kStabiliserEncoderOptions), registered.encoderOptions != nullptr);
    if (registered.encoderName) PlatformSetDlgItemText(hwnd, kStabiliserEncoderText, registered.encoderName());
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    if (id == kStabiliserPresets && code == CBN_SELCHANGE) ApplyPreset();
    if (id == kStabiliserAdvanced) Advanced();
    if (id == kStabiliserEncoderOptions && registered.encoderOptions) registered.encoderOptions(hwnd);
    if (id == kStabiliserReset) Reset();
  }

  bool OnOK() override {
    // Takes the preset shown in the list into the working settings before they are written out.
    ApplyPreset();
    *description = WithStabilizerSettings(*description, working.Text());
    return true;
  }

  void OnHelp() override { OpenHelpTopic(u"stabilize_videos"); }

  std::string* description;
  LDeshakerConfig working;

 private:
  // Selects the preset that the working settings match, so it has to be called after each change
  // that did not come from the list itself.
  void ShowPreset() {
    PlatformSendDlgItemMessage(hwnd, kStabiliserPresets, CB_SETCURSEL,
                               static_cast<uint64_t>(FindDeshakerPreset(working)), 0);
  }
  void ApplyPreset() {
    const int64_t chosen = PlatformSendDlgItemMessage(hwnd, kStabiliserPresets, CB_GETCURSEL, 0, 0);
    // A negative position means that nothing is selected; the working settings then stay as they
    // are.
    if (chosen >= 0) ApplyDeshakerPreset(working, static_cast<int32_t>(chosen));
  }
  // The stabiliser's own dialog edits a copy of the description; only the
  // working text keeps what it changed.
  void Advanced() {
    if (!registered.configure) return;
    // Brings the working settings up to the selected preset first, so that the advanced dialog
    // opens on what the list shows.
    ApplyPreset();
    std::string copy = WithStabilizerSettings(*description, working.Text());
    // On cancel the changed copy is dropped, and the working settings keep the state they had when
    // the dialog opened.
    if (!registered.configure(&copy, hwnd)) return;
    working.SetText(StabilizerSettingsOf(copy));
    // Tests the settings as text after they were taken over, so the option is caught whether the
    // user just set it or it was there before.
    if (GetDeshakerField(working.Text(), 45) == "1") {
      const LTaskDialogButton ok[] = {{IDOK, u"OK"}};
      ShowMessageBox(hwnd,
                     u"Unfortunately, Roduvido does not currently support using previous and future frames in "
                     u"Deshaker.\n\nThis option will now be disabled.",
                     u"Unsupported Feature", ok, 1, 0, MB_OK | MB_ICONINFORMATION, IDOK);
      working.DisablePrevFutureFrames();
    }
    // The edited settings may now match a different preset from the one selected before.
    ShowPreset();
  }
  void Reset() {
    LVdFilterHost& host = LVdFilterHost::Instance();
    std::string fresh;
    {
      // The lock covers both the lookup and the read of the description, and is released at the
      // end of the block, before the settings are parsed.
      std::lock_guard<std::recursive_mutex> hold(host.Lock());
      const int32_t id = host.FindDeshakerFilterId();
      if (id >= 0) host.GetFilterDescription(id, &fresh, false);
    }
    const std::string settings = fresh.empty() ? std::string() : StabilizerSettingsOf(fresh);
    // Falls back to the built-in defaults when the filter is not found (a negative id leaves the
    // text empty) or its description holds no settings. Only the working settings change, so
    // Cancel still undoes a reset.
    working.SetText(settings.empty() ? DefaultDeshakerSettings() : settings);
    ShowPreset();
  }
};

}  // namespace

void SetStabiliserDialogs(const LStabiliserDialogs& dialogs) { registered = dialogs; }

bool RunStabiliserOptionsDialog(PlatformWindow parent, std::string* description) {
  // The table is added once, on the first call, and the result is kept: if adding fails, later
  // calls return false as well.
  static const bool tables = [] {
    int32_t clash = 0;
    return PlatformAddDialogTables(kTable, 1, &clash);
  }();
  if (!tables || !description) return false;
  LStabiliserOptionsDialog dialog(description);
  return RunResourceDialogModal(&dialog, parent, kStabiliserDialogTemplate);
}
