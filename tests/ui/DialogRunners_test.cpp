/*
 * Drives the modal page curl, page flip and import progress runners from the outside, then checks
 * the width computed for a track header. A runner blocks until its dialog ends, so a test queues
 * scripted input first; the queued steps run while the dialog is open, find it as the active
 * window and close it with IDOK or IDCANCEL. After the runner returns, the test compares the
 * caller's struct or counter. The fixture sets up controls, virtual time and dialogs before a
 * test, and takes back the job registration, the script and the clock afterwards.
 */
#include "ui/window/DialogRunners.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/res/DialogResources.h"
#include "ui/window/CornerTransitionDialog.h"

namespace {

// Counts from the caller's current value up to 3 and gives 0 when done, 1 when cancelled. Progress
// goes 0, 1/3, 2/3. A counter already at 3 skips the loop and still gives 0, so a test that wants
// to see work done must reset it.
int32_t CountingJob(LProgressSink& progress, void* data) {
  auto* steps = static_cast<int32_t*>(data);
  for (; *steps < 3; ++*steps) {
    if (progress.IsCancelled()) return 1;
    progress.SetProgress(*steps / 3.0);
  }
  return 0;
}

class DialogRunners : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
    ASSERT_TRUE(RegisterUiDialogs());
  }
  void TearDown() override {
    // The registration outlasts a test, and one test expects to start with no job registered.
    RegisterImportFilesJob(nullptr);
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
  static PlatformWindow Dialog() { return PlatformGetActiveWindow(); }
  // Reads the combo of whichever window is active, so it works from inside a scripted step, while
  // the dialog is up.
  static std::u16string Selected() {
    const PlatformWindow combo = PlatformGetDlgItem(Dialog(), kCornerComboId);
    const int64_t i = PlatformSendMessage(combo, CB_GETCURSEL, 0, 0);
    char16_t text[64] = {};
    PlatformSendMessage(combo, CB_GETLBTEXT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(text));
    return text;
  }
};

TEST_F(DialogRunners, AOneCharacterFlagTextOpensNothing) {
  LCornerTransition curl{u"1", 1500};
  bool opened = false;
  PlatformScriptInput([&] { opened = true; });
  EXPECT_FALSE(RunPageCurlDialog(&curl, 0, 5000));
  EXPECT_EQ(curl.flags, u"1");
  // The script was not consumed and its lambda refers to the local opened, so it is dropped here,
  // before that variable goes out of scope.
  PlatformClearInputScript();
  EXPECT_FALSE(opened);
}

TEST_F(DialogRunners, TopRightIsShownForZeroOneAndBottomLeftStoresOneZero) {
  LCornerTransition flip{u"01", 1500};
  // Queued before the runner is called, because RunPageFlipDialog does not return until IDOK below
  // has closed the dialog.
  PlatformScriptInput([] {
    char16_t title[64] = {};
    PlatformGetWindowText(Dialog(), title, 64);
    EXPECT_EQ(std::u16string(title), u"Page Flip Properties");
    EXPECT_EQ(Selected(), u"Top Right");
    char16_t seconds[32] = {};
    PlatformGetDlgItemText(Dialog(), kCornerDurationEditId, seconds, 32);
    EXPECT_EQ(std::u16string(seconds), u"1.500");
    if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
      PlatformSaveWindowScreenshot(Dialog(), (std::string(dir) + "/page-flip.png").c_str());
    PlatformSendDlgItemMessage(Dialog(), kCornerComboId, CB_SETCURSEL, 1, 0);
    // The edit holds seconds and the struct milliseconds: 1500 was shown as 1.500, and 2.25 comes
    // back as 2250.
    PlatformSetDlgItemText(Dialog(), kCornerDurationEditId, u"2.25");
    PlatformSendMessage(Dialog(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(RunPageFlipDialog(&flip, 0, 5000));
  EXPECT_EQ(flip.flags, u"10");
  EXPECT_EQ(flip.durationMs, 2250);
}

TEST_F(DialogRunners, ADurationOutOfRangeIsRefusedAndCancelChangesNothing) {
  LCornerTransition curl{u"11", 1500};
  PlatformScriptInput([] {
    PlatformSendDlgItemMessage(Dialog(), kCornerComboId, CB_SETCURSEL, 0, 0);
    // 9 seconds are 9000 ms, above the 5000 given to the runner, so IDOK must leave the dialog
    // open.
    PlatformSetDlgItemText(Dialog(), kCornerDurationEditId, u"9");
    PlatformSendMessage(Dialog(), WM_COMMAND, IDOK, 0);
  });
  // A second step, so it looks at the dialog after the refused IDOK has been handled. It must end
  // the dialog itself, or the runner would not return.
  PlatformScriptInput([] {
    EXPECT_NE(Dialog(), 0u) << "the dialog stays on a refused duration";
    EXPECT_EQ(PlatformGetFocus(), PlatformGetDlgItem(Dialog(), kCornerDurationEditId));
    PlatformSendMessage(Dialog(), WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(RunPageCurlDialog(&curl, 0, 5000));
  EXPECT_EQ(curl.flags, u"11");
  EXPECT_EQ(curl.durationMs, 1500);
}

TEST_F(DialogRunners, ProgressRunnersGiveTheJobsResultOrTwoWhenTheWindowCannotStart) {
  int32_t steps = 0;
  EXPECT_EQ(RunImportFilesProgress(0, &steps), 2) << "no job registered";
  RegisterImportFilesJob(&CountingJob);
  EXPECT_EQ(RunImportFilesProgress(0, &steps), 0);
  EXPECT_EQ(steps, 3);

  // An owner that is gone: the progress window cannot be made.
  LDialogTable table{0, WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 50, u"Owner", 0, nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LWindow owner;
  PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc, reinterpret_cast<int64_t>(&owner));
  // Takes a copy of the handle value, to be passed as an owner after the window behind it is
  // destroyed.
  const PlatformWindow gone = owner.hwnd;
  ASSERT_NE(gone, 0u);
  PlatformDestroyWindow(gone);
  // The first run left 3 here. From 0, a job that ran by mistake would show in the last check.
  steps = 0;
  EXPECT_EQ(RunImportFilesProgress(gone, &steps), 2);
  EXPECT_EQ(steps, 0) << "the job never ran";
}

}  // namespace

#include "ScopedKeyStore.h"
#include "base/system/SettingsAccess.h"
#include "ui/layout/LayoutCell.h"
#include "ui/window/TrackHeaderWidth.h"

namespace {

TEST(TrackHeaderWidth, TheWaveformZoomButtonAddsOneButtonAndOneGap) {
  ScopedKeyStore keys;
  LWindow window;  // no window: every dialog unit is 0 pixels
  EXPECT_EQ(GetTrackHeaderWidth(&window), 0);
  PlatformRegisterStandardControls();
  LDialogTable table{0, WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 50, u"Sequence", 0, nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc, reinterpret_cast<int64_t>(&window));
  ASSERT_NE(window.hwnd, 0u);
  const int32_t plain = GetTrackHeaderWidth(&window);
  // In units this is 8 * 2 + 52 + 5 * 13 = 133, but the pieces are converted one by one, as
  // converting 133 in one go could round to another pixel count.
  EXPECT_EQ(plain, 8 * LayoutDluX(&window, 2) + LayoutDluX(&window, 52) + 5 * LayoutDluX(&window, 13));
  WriteSettingBool(u"Settings", u"ShowWaveformZoom", true);
  EXPECT_EQ(GetTrackHeaderWidth(&window) - plain, LayoutDluX(&window, 2) + LayoutDluX(&window, 13));
  PlatformDestroyWindow(window.hwnd);
}

}  // namespace
