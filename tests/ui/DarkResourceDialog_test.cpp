// A framework dialog run from a resource is dark from its WM_INITDIALOG on:
// the walk themes every control the resource made.
#include <gtest/gtest.h>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/LoopDialog.h"

namespace {

constexpr int32_t kCheck = 11;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
const LDialogTableItem kItems[] = {
    {kButtonClassName, kCheck, u"Loop", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 100, 12},
    {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 7, 25, 50, 14},
};
const LDialogTable kTable{9250, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 120, 46, u"Dark", 0, kItems, 2};

// The flags are sampled inside OnInitDialog and kept in members, because the test can look at them
// only after RunDialogResource has returned.
class LSeenDialog : public LLoopDialog {
 public:
  void OnInitDialog() override {
    darkAtInit = darkTheme;
    // The button type is a value in the low style bits, not a set of flags, so it is masked and
    // compared whole. BS_OWNERDRAW is 0xB and BS_AUTOCHECKBOX is 0x3, so a plain bit test would
    // also match a check box.
    okOwnerDrawn = (PlatformGetWindowLong(PlatformGetDlgItem(hwnd, IDOK), GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
    checkIsDark = DarkButtonOf(PlatformGetDlgItem(hwnd, kCheck)) != nullptr;
  }
  bool darkAtInit = false, okOwnerDrawn = false, checkIsDark = false;
};

TEST(DarkResourceDialog, TheWalkThemesTheResourcesControlsBeforeOnInitDialog) {
  PlatformStartVirtualTime();
  PlatformRegisterStandardControls();
  int32_t clash = 0;
  PlatformAddDialogTables(&kTable, 1, &clash);
  for (int run = 0; run < 2; ++run) {  // the same object twice: themed both times
    LSeenDialog dialog;
    // The input is scripted before the run because RunDialogResource does not return until the
    // dialog ends. The lambda holds the dialog by reference and reads hwnd when it is called, and
    // the posted IDOK is what closes the dialog.
    PlatformScriptInput([&] { PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDOK, 0); });
    EXPECT_TRUE(RunDialogResource(&dialog, 0, 9250));
    EXPECT_TRUE(dialog.darkAtInit);
    EXPECT_TRUE(dialog.okOwnerDrawn);
    EXPECT_TRUE(dialog.checkIsDark);
  }
  PlatformClearInputScript();
  PlatformStopVirtualTime();
}

}  // namespace
