#include "ui/window/MessageBoxDialog.h"

#include <gtest/gtest.h>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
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

const LMessageBoxChoice kChoices[] = {
    {100, u"Replace", u"The clip on the track is replaced."},
    {101, u"Insert", nullptr},
    {102, u"Overwrite", u""},
    {103, u"Skip and don't show this again", u"Close the dialog. This dialog will not show again until next launch."},
    {0, nullptr, nullptr},
};

class MessageBoxDialog : public ::testing::Test {
 protected:
  void SetUp() override { PlatformStartVirtualTime(); }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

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

}  // namespace
