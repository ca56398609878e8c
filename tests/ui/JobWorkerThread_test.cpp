/*
 * Runs jobs on a worker thread while the calling thread waits with a progress dialog. What a job
 * reports through its sink shows up in the dialog, and its return value becomes the caller's
 * result unless the job was cancelled, which gives 1 instead. The last test passes reports on by
 * hand to show that a stopped worker's reports are dropped.
 */
#include "ui/window/JobWorkerThread.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Dialog.h"
#include "platform/Thread.h"
#include "platform/WindowConstants.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/ProgressDialog.h"
#include "export/stabilise/StabilizeJob.h"

namespace {

std::u16string FirstLine(LProgressDialog& d) {
  char16_t text[260] = {};
  PlatformGetDlgItemText(d.hwnd, kProgressFirstLineId, text, 260);
  return text;
}

// The job fills this in on the worker and the test reads it after RunJobOnWorker has returned, so
// it needs no lock.
struct LJobState {
  uint32_t workerThread = 0;
  bool sawStop = false;
};

int32_t ReportAndFail(LProgressSink& progress, void* argument) {
  static_cast<LJobState*>(argument)->workerThread = PlatformCurrentThreadId();
  progress.SetText(u"Analysing motion", 0);
  progress.SetProgress(0.5);
  return 2;
}

// Holds on until it is told to stop, then reports anyway and claims success.
int32_t StubbornJob(LProgressSink& progress, void* argument) {
  auto* state = static_cast<LJobState*>(argument);
  // The wait has no time limit, so only a cancel ends it; run without one, this job would never
  // return.
  state->sawStop = progress.WaitMs(kWaitInfinite) == LWaitResult::kCancelled;
  progress.SetText(u"late text", 0);
  progress.SetProgress(0.9);
  return 0;
}

class JobWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control classes have to exist before Start makes the dialog.
    PlatformRegisterStandardControls();
    ASSERT_TRUE(dialog.Start(0));
  }
  void TearDown() override { dialog.Close(); }
  LProgressDialog dialog{u"Stabilising", false};
};

TEST_F(JobWorkers, TheJobRunsOnTheWorkerAndItsReportsAndResultReachTheCaller) {
  LJobState state;
  EXPECT_EQ(RunJobOnWorker(&dialog.Sink(), &ReportAndFail, &state), 2);
  EXPECT_NE(state.workerThread, 0u);
  EXPECT_NE(state.workerThread, PlatformCurrentThreadId());
  EXPECT_EQ(FirstLine(dialog), u"Analysing motion");
  // A progress of 0.5 stands at 50 on the bar.
  EXPECT_EQ(PlatformSendDlgItemMessage(dialog.hwnd, kProgressBarId, PBM_GETPOS, 0, 0), 50);
}

TEST_F(JobWorkers, ACancelledJobShowsTheWaitingLineKeepsItAndGivesCancelled) {
  LJobState state;
  // The user has pressed Cancel before the wait starts.
  PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDCANCEL, 0);
  // The posted command is handled only once the wait takes messages from the queue. The job
  // returns 0, but the cancel decides the result.
  EXPECT_EQ(RunJobOnWorker(&dialog.Sink(), &StubbornJob, &state), 1);
  EXPECT_TRUE(state.sawStop);
  EXPECT_EQ(FirstLine(dialog), u"Waiting for the process to stop") << "late reports change nothing";
  EXPECT_EQ(PlatformSendDlgItemMessage(dialog.hwnd, kProgressBarId, PBM_GETPOS, 0, 0), 0);
}

TEST_F(JobWorkers, AStabilisationOfAMissingFileFailsOnTheWorker) {
  LStabilizeJob job;
  job.inputPath = u"/nonexistent/clip.mp4";
  job.outputPath = u"/nonexistent/clip-stabilised.mp4";
  EXPECT_EQ(RunStabilizeJobOnWorker(&dialog.Sink(), job), 2);
}

TEST(JobWorkerForwarding, ReportsAfterTheStopAreDropped) {
  LProgressDialog dialog(u"Forwarding", false);
  PlatformRegisterStandardControls();
  ASSERT_TRUE(dialog.Start(0));
  // Needed only for its stop state. The job must not run here, as ReportAndFail would write
  // through the null argument.
  LJobWorkerThread worker(&ReportAndFail, nullptr, 0);
  const double half = 0.5;
  ForwardProgress(&dialog.Sink(), &worker, 2, &half, sizeof half);
  EXPECT_EQ(PlatformSendDlgItemMessage(dialog.hwnd, kProgressBarId, PBM_GETPOS, 0, 0), 50);
  worker.SignalStop();
  const double most = 0.9;
  // Without the drop the bar would move on to 90.
  ForwardProgress(&dialog.Sink(), &worker, 2, &most, sizeof most);
  EXPECT_EQ(PlatformSendDlgItemMessage(dialog.hwnd, kProgressBarId, PBM_GETPOS, 0, 0), 50);
  dialog.Close();
}

}  // namespace
