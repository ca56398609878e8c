/*
 * Tests a progress window that runs work on the thread that owns it. The work reports through a
 * sink, and calls such as IsCancelled and the waits also handle pending window messages, which is
 * how a press of Cancel gets noticed. The tests therefore queue or script a message first and then
 * call the sink to see its effect. Time is virtual, so long waits finish quickly, and a subclass
 * answers the cancel question without showing a box.
 */
#include "ui/window/ProgressDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Event.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StandardControls.h"

namespace {

// Answers the cancel question without a box and counts the questions.
class LConfirmingDialog final : public LProgressDialog {
 public:
  LConfirmingDialog() : LProgressDialog(u"Converting", true) {}
  // The comma operator raises the count first and then returns the prepared answer.
  int32_t AskConfirmCancel() override { return ++asked, answer; }
  int32_t asked = 0;
  // 7 lets the work continue, while 6 confirms the cancel.
  int32_t answer = 7;
};

class ProgressDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
  }
  void TearDown() override {
    // A scripted step can refer to a test's local dialog, so none may remain for the next test.
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
  std::u16string Text(LProgressDialog& d, int32_t id) {
    char16_t text[260] = {};
    PlatformGetDlgItemText(d.hwnd, id, text, 260);
    return text;
  }
  int64_t BarPosition(LProgressDialog& d) { return PlatformSendDlgItemMessage(d.hwnd, kProgressBarId, PBM_GETPOS, 0, 0); }
};

TEST_F(ProgressDialogs, AFullFractionShowsAFullBarAndTheFinalEstimateAndOnlyTwoLinesTakeText) {
  LConfirmingDialog dialog;
  ASSERT_TRUE(dialog.Start(0));
  EXPECT_FALSE(dialog.Start(0)) << "the window exists already";
  EXPECT_FALSE(dialog.Cancelled());
  LProgressSink& sink = dialog.Sink();
  sink.SetProgress(0.0);
  sink.SetProgress(0.42);
  // The bar runs from 0 to 100, so a fraction of 0.42 stands at 42.
  EXPECT_EQ(BarPosition(dialog), 42);
  sink.SetProgress(1.0);
  EXPECT_EQ(BarPosition(dialog), 100);
  EXPECT_EQ(Text(dialog, kProgressPercentId), u"100");
  // Just the beginning is compared, which leaves the seconds open. A result of 0 means the text
  // starts with this phrase.
  EXPECT_EQ(Text(dialog, kProgressEstimateId).find(u"% Complete, Estimated Time Remaining: 00:00:"), 0u);
  sink.SetText(u"Loading", 0);
  sink.SetText(u"clip 3", 1);
  sink.SetText(u"ignored", 2);
  EXPECT_EQ(Text(dialog, kProgressFirstLineId), u"Loading");
  EXPECT_EQ(Text(dialog, kProgressSecondLineId), u"clip 3");
  // With no known fraction there is nothing to estimate from: the estimate line is emptied and the
  // bar gets the marquee style until SetDeterminate takes it away.
  sink.SetIndeterminate();
  EXPECT_EQ(Text(dialog, kProgressEstimateId), u"");
  const PlatformWindow bar = PlatformGetDlgItem(dialog.hwnd, kProgressBarId);
  EXPECT_NE(PlatformGetWindowLong(bar, GWL_STYLE) & PBS_MARQUEE, 0);
  sink.SetDeterminate();
  EXPECT_EQ(PlatformGetWindowLong(bar, GWL_STYLE) & PBS_MARQUEE, 0);
  dialog.Close();
  EXPECT_TRUE(dialog.Sink().IsCancelled()) << "a window that is gone reports cancellation";
}

TEST_F(ProgressDialogs, CancelDuringALongWaitReturnsAtOnceAndOnlyTheFirst63HandlesAreWaitedFor) {
  LConfirmingDialog dialog;
  dialog.confirmQuestion.clear();
  ASSERT_TRUE(dialog.Start(0));
  std::vector<PlatformHandle> events;
  LHandleSet set;
  // Manual-reset events, so one that has been set stays signalled through later waits.
  for (uint32_t i = 0; i < LHandleSet::kSlots; ++i) events.push_back(PlatformCreateEvent(true, false));
  for (uint32_t i = 0; i < LHandleSet::kMaxCallerHandles; ++i) ASSERT_TRUE(set.Add(events[i]));
  // The 64th slot is the message queue's: a signalled handle there is not
  // waited for.
  set.handles[63] = events[63];
  set.count = 64;
  PlatformSetEvent(events[63]);
  EXPECT_EQ(dialog.Sink().WaitForHandles(&set, 200), LWaitResult::kTimedOut);
  // Index 62 is the last slot a caller owns. The same set now returns signalled, so the timeout
  // before it came from the slot and not from the set as a whole.
  PlatformSetEvent(events[62]);
  EXPECT_EQ(dialog.Sink().WaitForHandles(&set, 200), LWaitResult::kSignalled);
  for (PlatformHandle e : events) PlatformCloseHandle(e);

  const uint64_t before = PlatformVirtualNow();
  // The press is posted by the input script once the wait is under way, so the wait itself must
  // take it from the queue and return before its 5000 virtual ms are over.
  PlatformScriptInput([&] { PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(dialog.Sink().WaitMs(5000), LWaitResult::kCancelled);
  EXPECT_LT(PlatformVirtualNow() - before, 5000u);
  EXPECT_EQ(dialog.asked, 0) << "an empty question cancels without asking";
  EXPECT_NE(dialog.hwnd, 0u) << "the window stays until the work returns";
  dialog.Close();
}

TEST_F(ProgressDialogs, AConfirmedCancelAsksAndContinueLeavesTheWorkRunning) {
  LConfirmingDialog dialog;
  dialog.confirmQuestion = u"Stop converting?";
  ASSERT_TRUE(dialog.Start(0));
  PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDCANCEL, 0);
  // Posting just queues the press. This call takes it from the queue and asks the question, and
  // the default answer 7 leaves the work running.
  EXPECT_FALSE(dialog.Sink().IsCancelled());
  EXPECT_EQ(dialog.asked, 1);
  dialog.answer = 6;
  PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(dialog.Sink().IsCancelled()) << "Abort Anyway";
  dialog.Close();
}

TEST_F(ProgressDialogs, AQuitTakenWhilePumpingIsPostedAgainAndCancels) {
  LConfirmingDialog dialog;
  ASSERT_TRUE(dialog.Start(0));
  PlatformPostQuitMessage(4);
  EXPECT_TRUE(dialog.Sink().IsCancelled());
  LWindowMessage m;
  // The pump has used up the quit message, so finding one here with exit code 4 shows it was
  // posted again for the outer loop. Removing it keeps it from ending a later test's message loop.
  ASSERT_TRUE(PlatformPeekWindowMessage(&m, 0, WM_QUIT, WM_QUIT, true));
  EXPECT_EQ(m.wparam, 4u);
  dialog.Close();
}

// Work that reports and returns; the owner is disabled meanwhile.
class LCountingWork final : public LProgressDialog {
 public:
  explicit LCountingWork(PlatformWindow owner) : LProgressDialog(u"Counting", false), owner(owner) {}
  int32_t Work(LProgressSink& progress) override {
    // Recorded while the work is running, because Run has enabled the owner again by the time it
    // returns.
    ownerDisabled = !PlatformIsWindowEnabled(owner);
    for (int i = 1; i <= 4; ++i) {
      if (progress.IsCancelled()) return 1;
      // Reports 0.25, 0.5, 0.75 and 1.0, checking for cancellation before each; a cancel would
      // make the result 1 instead of 0.
      progress.SetProgress(i / 4.0);
    }
    return 0;
  }
  PlatformWindow owner;
  bool ownerDisabled = false;
};

TEST_F(ProgressDialogs, RunDisablesTheOwnerForTheWorkAndGivesItBack) {
  LWindowClass c;
  c.name = u"ProgressOwner";
  c.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(c);
  PlatformWindow owner =
      PlatformCreateWindow(0, u"ProgressOwner", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, nullptr);
  LCountingWork work(owner);
  // Run passes on the value Work returned, and by then the progress window is already gone.
  EXPECT_EQ(work.Run(owner), 0);
  EXPECT_TRUE(work.ownerDisabled);
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
  EXPECT_EQ(work.hwnd, 0u);
  PlatformDestroyWindow(owner);
}

}  // namespace
