/*
 * Runs the modal text input dialog and the preset name dialog with a scripted user in virtual
 * time. The call that shows a dialog does not return until the dialog closes, so the script has to
 * be queued before it. The script's steps act on the active window and store what they see in
 * local variables, which are checked after the call.
 */
#include "ui/window/TextInputDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"

namespace {

// Sends the key going down and coming up again, as two inputs in one call.
void Press(uint32_t vk) {
  LInput in[2];
  in[0].virtualKey = in[1].virtualKey = vk;
  in[1].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(in, 2);
}

// Reads from whichever window is active, so it is of use just inside a script step, while the
// dialog is open.
std::u16string ItemText(int32_t id) {
  char16_t text[512] = {};
  PlatformGetDlgItemText(PlatformGetActiveWindow(), id, text, 512);
  return text;
}

class TextInput : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    PlatformRegisterStandardControls();
  }
  void TearDown() override {
    // Drops steps that were not used, so they cannot act on a later test's dialog.
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

TEST_F(TextInput, ATitleWithoutLabelLabelsWithAColonAndThereIsNoHelp) {
  char16_t text[kTextInputCapacity] = u"start";
  std::u16string label, edit;
  // This and exStyle start with values that would fail the checks, so a script that never ran is
  // noticed.
  bool helpShown = true;
  int64_t exStyle = -1;
  PlatformScriptInput([&] {
    PlatformWindow d = PlatformGetActiveWindow();
    label = ItemText(kTextInputLabel);
    edit = ItemText(kTextInputEdit);
    helpShown = PlatformIsWindowVisible(PlatformGetDlgItem(d, 9));
    exStyle = PlatformGetWindowLong(d, GWL_EXSTYLE);
    PlatformSetDlgItemText(d, kTextInputEdit, u"");
    Press(VK_RETURN);
  });
  EXPECT_TRUE(ShowTextInputDialog(text, u"Rename", 0, nullptr, nullptr));
  EXPECT_EQ(label, u"Rename:");
  EXPECT_EQ(edit, u"start");
  EXPECT_FALSE(helpShown);
  EXPECT_EQ(exStyle & 0x400, 0) << "no context help in the caption";
  EXPECT_EQ(std::u16string(text), u"") << "the general dialog takes an empty text";
  // Escape must close the dialog with false, here with a label and a help topic given.
  PlatformScriptInput([] { Press(VK_ESCAPE); });
  EXPECT_FALSE(ShowTextInputDialog(text, u"Rename", 0, u"New name", u"topic"));
}

TEST_F(TextInput, AnEmptyPresetNameIsRefusedAndLongTextIsCut) {
  char16_t text[kTextInputCapacity] = u"";
  std::u16string okText, label;
  bool stillOpen = false;
  PlatformScriptInput([&] {
    okText = ItemText(IDOK);
    label = ItemText(kTextInputLabel);
    Press(VK_RETURN);
  });
  // The second step finds a dialog only if Enter on the empty name in the first step did not close
  // it.
  PlatformScriptInput([&] {
    stillOpen = PlatformGetActiveWindow() != 0;
    PlatformSetDlgItemText(PlatformGetActiveWindow(), kTextInputEdit, std::u16string(300, u'n').c_str());
    // Posts the OK command directly instead of pressing Enter. Of the 300 characters, 259 come
    // back.
    PlatformPostWindowMessage(PlatformGetActiveWindow(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(AskPresetName(text, 0, nullptr));
  EXPECT_EQ(okText, u"Save");
  EXPECT_EQ(label, u"User Preset:");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(std::u16string(text), std::u16string(259, u'n'));
}

}  // namespace
