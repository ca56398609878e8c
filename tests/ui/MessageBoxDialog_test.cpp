/*
 * Shows choice boxes under virtual time and answers them with scripted input, since Show does not
 * return until the box is closed. Each script step finds the open box, clicks or types into it,
 * and the test then compares the returned choice id and the flags left on the object. The task
 * dialog form is used by default, and registering a substitute common-controls module brings out
 * the classic form with radio buttons.
 */
#include "ui/window/MessageBoxDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Dialog.h"
#include "platform/ModuleBinder.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"

namespace {

PlatformWindow g_box = 0;
int32_t g_click = 0;

void Key(uint32_t key) {
  LInput in[2];
  in[0].virtualKey = in[1].virtualKey = key;
  in[1].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(in, 2);
}

// The entry with a null text ends the list, so four choices are counted. The descriptions cover
// the three forms a caller can pass: a text, null and an empty string.
const LMessageBoxChoice kChoices[] = {
    {100, u"Replace", u"The clip on the track is replaced."},
    {101, u"Insert", nullptr},
    {102, u"Overwrite", u""},
    {103, u"Skip and don't show this again", u"Close the dialog. This dialog will not show again until next launch."},
    {0, nullptr, nullptr},
};

// TearDown drops steps that were not played, so they cannot run into the next test's box.
class MessageBoxDialog : public ::testing::Test {
 protected:
  void SetUp() override { PlatformStartVirtualTime(); }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

// In this form the button's control id is the choice id itself, so clicking 100 to 103 must return
// the same number.
TEST_F(MessageBoxDialog, EachChoiceReturnsItsId) {
  for (int32_t id = 100; id <= 103; ++id) {
    LMessageBoxDialog box(0, u"Roduvido", u"Where does the clip go?", u"", kChoices, 100, false);
    EXPECT_EQ(box.choiceCount, 4);
    g_click = id;
    PlatformScriptInput([] {
      g_box = PlatformGetActiveWindow();
      PlatformSendMessage(PlatformGetDlgItem(g_box, g_click), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(box.Show(), id);
    EXPECT_TRUE(box.usedTaskDialog);
    PlatformClearInputScript();
  }
}

TEST_F(MessageBoxDialog, EscCancelsUnlessTheBoxIsNotCancellable) {
  LMessageBoxDialog box(0, u"Roduvido", u"Where?", nullptr, kChoices, 101, false);
  PlatformScriptInput([] { Key(VK_ESCAPE); });
  EXPECT_EQ(box.Show(), -1);
  // Four steps run in order: note the focus, press Esc, tick the check box, press Enter. The box
  // must survive the Esc for the later steps to reach it, and Enter must still take 102 after the
  // click on the check box.
  LMessageBoxDialog fixed(0, u"Roduvido", u"Where?", nullptr, kChoices, 102, false);
  fixed.cancellable = false;
  fixed.showCheckBox = true;
  fixed.checkBoxChecked = false;
  static bool defaultFocused = false;
  PlatformScriptInput([] {
    g_box = PlatformGetActiveWindow();
    defaultFocused = PlatformGetFocus() == PlatformGetDlgItem(g_box, 102);
  });
  PlatformScriptInput([] { Key(VK_ESCAPE); });
  PlatformScriptInput([] {
    // No Cancel button exists; the check box is ticked, then the default taken.
    if (!PlatformGetDlgItem(g_box, IDCANCEL)) PlatformSendMessage(PlatformGetDlgItem(g_box, 0xFFF2), BM_CLICK, 0, 0);
  });
  PlatformScriptInput([] { Key(VK_RETURN); });
  EXPECT_EQ(fixed.Show(), 102);
  EXPECT_TRUE(defaultFocused) << "the default choice is preselected";
  EXPECT_TRUE(fixed.checkBoxChecked);
  EXPECT_FALSE(fixed.hasCancelButton);
}

// A common-controls module without task dialogs: the classic form.
int32_t NoVersion(LDllVersionInfo*) { return 0; }
// The table offers DllGetVersion alone, and that function reports success without filling in a
// version.
const LModuleEntry kNoTaskDialog[] = {{"DllGetVersion", reinterpret_cast<void*>(&NoVersion)}};

// Radio buttons are numbered from a base by position and not by choice id: 102 is the third choice
// and so base + 2, and clicking base + 3 must return 103.
TEST_F(MessageBoxDialog, TheClassicFormOffersTheChoicesAsRadioButtons) {
  PlatformRegisterModule("comctl32.dll", kNoTaskDialog, 1);
  LMessageBoxDialog box(0, u"Roduvido", u"Where does the clip go?", u"The track already holds a clip there.", kChoices,
                        102, false);
  box.showCheckBox = true;
  box.checkBoxChecked = false;
  static bool preselected = false;
  PlatformScriptInput([] {
    g_box = PlatformGetActiveWindow();
    preselected = PlatformIsDlgButtonChecked(g_box, kChoiceRadioBaseId + 2) == BST_CHECKED;
    // With the variable unset no picture is written. When it is set, the box is repainted at once
    // so that the picture shows finished controls.
    if (const char* dir = std::getenv("RODUVIDO_SHOTS")) {
      PlatformRedrawWindow(g_box, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      PlatformSaveWindowScreenshot(g_box, (std::string(dir) + "/choice-box-classic.png").c_str());
    }
    PlatformSendMessage(PlatformGetDlgItem(g_box, kChoiceRadioBaseId + 3), BM_CLICK, 0, 0);
    PlatformSendMessage(PlatformGetDlgItem(g_box, kChoiceCheckBoxId), BM_CLICK, 0, 0);
    PlatformSendMessage(PlatformGetDlgItem(g_box, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(box.Show(), 103);
  EXPECT_FALSE(box.usedTaskDialog);
  EXPECT_TRUE(preselected) << "the default choice is the checked radio";
  EXPECT_TRUE(box.checkBoxChecked);
  PlatformClearInputScript();

  // Not cancellable: no Cancel button, no close box, and Esc does nothing.
  LMessageBoxDialog fixed(0, u"Roduvido", u"Where?", nullptr, kChoices, 100, false);
  fixed.cancellable = false;
  static bool noCancel = false, noCloseBox = false;
  PlatformScriptInput([] {
    g_box = PlatformGetActiveWindow();
    noCancel = PlatformGetDlgItem(g_box, IDCANCEL) == 0;
    noCloseBox = !(PlatformGetWindowLong(g_box, GWL_STYLE) & WS_SYSMENU);
    Key(VK_ESCAPE);
  });
  PlatformScriptInput([] { PlatformSendMessage(PlatformGetDlgItem(g_box, IDOK), BM_CLICK, 0, 0); });
  EXPECT_EQ(fixed.Show(), 100);
  EXPECT_TRUE(noCancel);
  EXPECT_TRUE(noCloseBox);
  // The fixture's TearDown does not unregister the module, so it is done here; otherwise later
  // tests would get the classic form too.
  PlatformUnregisterModule("comctl32.dll");
}

}  // namespace
