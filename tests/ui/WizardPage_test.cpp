/*
 * Runs a three-page wizard on a virtual clock and checks paging, page refusal and cancelling of
 * work that is in progress. Each test first queues scripted input steps and then calls RunWizard,
 * which holds the test until the sheet closes. The steps run while the sheet is up and steer it
 * with posted button commands. The middle page can refuse activation, and the last page waits in
 * its work, so a test can interrupt that wait and read what it returned.
 */
#include "ui/window/WizardPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/DialogItems.h"

namespace {

class LNamePage final : public LWizardPage {
 public:
  void OnInitDialog() override {
    CreateDialogControl(this, 200, u"Static", u"Name the export:", WS_CHILD | WS_VISIBLE, 0);
    MoveDialogItem(this, 200, 12, 12, 200, 16);
  }
  bool CanActivate() override { return activatable; }
  bool activatable = true;
};

// Waits in its work and records what the wait gave.
class LWaitingPage final : public LWorkPage {
 public:
  void OnInitDialog() override {
    // The ids tell the base page which controls show the work's text line and its progress bar;
    // Sink() calls in DoWork end up in them.
    lineIds[0] = 300;
    barId = 301;
    CreateDialogControl(this, 300, u"Static", u"", WS_CHILD | WS_VISIBLE, 0);
    CreateDialogControl(this, 301, kProgressClassName, u"", WS_CHILD | WS_VISIBLE, 0);
    MoveDialogItem(this, 300, 12, 12, 300, 16);
    MoveDialogItem(this, 301, 12, 36, 300, 18);
  }
  void DoWork() override {
    ++runs;
    Sink().SetText(u"Rendering clip 1 of 3", 0);
    Sink().SetProgress(0.33);
    const uint64_t before = PlatformVirtualNow();
    // The 60000 ms run on the virtual clock, so an uninterrupted wait would show as a waitedMs of
    // at least 60000.
    waited = Sink().WaitMs(60000);
    waitedMs = PlatformVirtualNow() - before;
  }
  int32_t runs = 0;
  // Starts as a value no test expects, so work that never ran cannot pass for a cancelled wait.
  LWaitResult waited = LWaitResult::kFailed;
  uint64_t waitedMs = 0;
};

class WizardPages : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
    // The page objects and records are fixture members because the sheet uses them for as long as
    // RunWizard is running.
    BuildWizardPage(&first, &records[0], u"Choose a name", nullptr, 80, 20);
    BuildWizardPage(&skipped, &records[1], u"Never shown", nullptr, 80, 20);
    BuildWizardPage(&work, &records[2], u"Exporting", nullptr, 80, 20);
  }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
  int64_t RunWizard() {
    PlatformPropSheetPage pages[3];
    // The array order is the wizard order: name page, refusable page, work page.
    for (int i = 0; i < 3; ++i) pages[i] = PlatformCreatePropertySheetPage(records[i]);
    LPropSheetHeader header;
    header.flags = PSH_WIZARD | PSH_USECALLBACK;
    header.caption = u"Export";
    header.pageCount = 3;
    header.pages = pages;
    header.callback = &WizardSheetCallback;
    return PlatformPropertySheet(header);
  }
  static PlatformWindow Sheet() { return PlatformGetActiveWindow(); }
  // The command is posted, not sent, so the scripted step returns before the sheet acts on the
  // button.
  static void Press(int32_t id) { PlatformPostWindowMessage(Sheet(), WM_COMMAND, static_cast<uint64_t>(id), 0); }
  // A step that lets the clock reach the work page's start timer.
  static void LetTimersRun() {
    PlatformScriptInput([] { PlatformAdvanceVirtualTime(50); });
  }

  LPropSheetPage records[3];
  LNamePage first, skipped;
  LWaitingPage work;
};

TEST_F(WizardPages, EndOnAPageCancelsTheWizardAndARefusingPageIsSkipped) {
  // With the middle page refusing, a single Next goes from the first page to the work page; the
  // other tests need two.
  skipped.activatable = false;
  PlatformScriptInput([this] {
    EXPECT_NE(PlatformGetWindowLong(Sheet(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP, 0) << "the title-bar help button";
    EXPECT_TRUE(PlatformIsWindowEnabled(PlatformGetDlgItem(Sheet(), kWizardNextId))) << "Back and Next by default";
    EXPECT_FALSE(first.darkTheme) << "wizard pages stay light";
    Press(kWizardNextId);
  });
  LetTimersRun();
  PlatformScriptInput([this] {
    EXPECT_FALSE(PlatformIsWindowVisible(skipped.hwnd)) << "the refusing page is passed over";
    EXPECT_EQ(static_cast<PlatformWindow>(PlatformSendMessage(Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0)), work.hwnd);
    // Ends the page with a nonzero result while DoWork is still waiting, to show that the sheet
    // returns 0 all the same.
    work.End(1);
  });
  EXPECT_EQ(RunWizard(), 0) << "ending a page cancels the wizard whatever the result";
  EXPECT_EQ(work.runs, 1);
  EXPECT_EQ(work.waited, LWaitResult::kCancelled);
}

TEST_F(WizardPages, CancelDuringAWaitReturnsAtOnce) {
  PlatformScriptInput([] { Press(kWizardNextId); });
  PlatformScriptInput([] { Press(kWizardNextId); });
  LetTimersRun();
  PlatformScriptInput([this] {
    char16_t text[64] = {};
    PlatformGetDlgItemText(work.hwnd, 300, text, 64);
    EXPECT_EQ(std::u16string(text), u"Rendering clip 1 of 3");
    // The 0.33 given to SetProgress reads back as position 33.
    EXPECT_EQ(PlatformSendDlgItemMessage(work.hwnd, 301, PBM_GETPOS, 0, 0), 33);
    if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
      PlatformSaveWindowScreenshot(Sheet(), (std::string(dir) + "/work-page.png").c_str());
    Press(IDCANCEL);
  });
  EXPECT_EQ(RunWizard(), 0);
  EXPECT_EQ(work.runs, 1);
  EXPECT_EQ(work.waited, LWaitResult::kCancelled);
  EXPECT_LT(work.waitedMs, 60000u);
}

TEST_F(WizardPages, BackDuringTheWorkCancelsItAndShowingThePageAgainRunsItAgain) {
  PlatformScriptInput([] { Press(kWizardNextId); });
  PlatformScriptInput([] { Press(kWizardNextId); });
  LetTimersRun();
  PlatformScriptInput([] { Press(kWizardBackId); });
  PlatformScriptInput([this] {
    EXPECT_EQ(work.cancelled, 1) << "leaving with Back";
    EXPECT_EQ(work.waited, LWaitResult::kCancelled);
    EXPECT_EQ(work.runs, 1);
    Press(kWizardNextId);
  });
  LetTimersRun();
  PlatformScriptInput([this] {
    // The count goes from 1 to 2 because Back cancelled the first run and Next activated the page
    // anew.
    EXPECT_EQ(work.runs, 2) << "the work runs once per activation";
    Press(IDCANCEL);
  });
  EXPECT_EQ(RunWizard(), 0);
}

}  // namespace
