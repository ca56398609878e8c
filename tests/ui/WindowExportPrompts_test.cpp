/*
 * Runs the export's window prompts without a user: a step inside a progress window, a question
 * box, and their registration with the export. The fixture supplies the controls and a virtual
 * clock, and scripted input answers the boxes.
 */
#include "ui/window/WindowExportPrompts.h"

#include <gtest/gtest.h>

#include <string>

#include "export/jobs/ExportPrompts.h"
#include "export/jobs/ExportPromptsHost.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/ProgressDialog.h"

namespace {

class WindowPrompts : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
  }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

TEST_F(WindowPrompts, AStepRunsInsideAProgressWindowWithTheTitleAndGivesItsResult) {
  std::u16string shownTitle;
  bool cancelledAtStart = true;
  // Runs while the progress window is active, so it can read the title from there; its return
  // value must come back unchanged.
  auto step = [&](LProgressSink& progress) -> int32_t {
    char16_t title[260] = {};
    PlatformGetWindowText(PlatformGetActiveWindow(), title, 260);
    shownTitle = title;
    cancelledAtStart = progress.IsCancelled();
    progress.SetProgress(0.5);
    return 2;
  };
  EXPECT_EQ(RunStepWithProgress(WindowExportPrompts(), u"Burning Disc", step), 2);
  EXPECT_EQ(shownTitle, u"Burning Disc");
  EXPECT_FALSE(cancelledAtStart);
}

TEST_F(WindowPrompts, AnswersAreButtonIndexesAndClosingChoosesTheLast) {
  const char16_t* buttons[] = {u"Retry", u"Skip", u"Stop"};
  // Ask returns only after an answer, so the click is scripted beforehand. Control 7 is the second
  // button, index 1.
  PlatformScriptInput([] {
    PlatformWindow box = PlatformGetActiveWindow();
    PlatformSendMessage(PlatformGetDlgItem(box, 7), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(WindowExportPrompts().Ask(u"The disc is full.", u"Burn", kPromptIconWarning, buttons, 3), 1);
  PlatformScriptInput([] {
    LInput in[2];
    // Escape pressed and released closes the box, giving the last index, 2.
    in[0].virtualKey = in[1].virtualKey = VK_ESCAPE;
    in[1].flags = KEYEVENTF_KEYUP;
    PlatformSendInput(in, 2);
  });
  EXPECT_EQ(WindowExportPrompts().Ask(u"The disc is full.", u"Burn", kPromptIconWarning, buttons, 3), 2);
}

TEST(WindowPromptsRegistration, TheExportFindsThemOnceRegistered) {
  LExportPrompts* before = GetExportPrompts();
  RegisterWindowExportPrompts();
  EXPECT_EQ(GetExportPrompts(), &WindowExportPrompts());
  // The registration is global; later tests get the previous prompts back.
  SetExportPrompts(before);
}

}  // namespace
