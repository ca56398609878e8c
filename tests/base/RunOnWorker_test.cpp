/*
 * The tests run work on another thread while the calling thread waits, and check that reports and
 * results come back properly. PumpingSink stands for the caller: its cancel test and its waits
 * pump messages, and its hooks let a test act in the middle of a wait. The work functions see only
 * the sink handed to them, while the assertions look at what the caller's own sink recorded.
 * Cancellation, absent work and work given as a callable are covered too.
 */
#include "base/threads/RunOnWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "HandBack.h"
#include "RecordingSink.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

// The caller's sink of a progress window: its cancel test and waits pump the
// calling thread's messages; onPump may decide to cancel.
class PumpingSink : public RecordingSink {
 public:
  // The hook runs after the pump and before the flag is read, so a cancel decided in onPump takes
  // effect in this same call.
  bool IsCancelled() override {
    PumpMessages();
    if (onPump) onPump(*this);
    return cancelled;
  }
  // The time limit argument is ignored: the loop ends only on a cancel or a signal. Each inner
  // wait is bounded, so IsCancelled runs again even when no message arrives. Cancel is tested
  // first and wins over a handle that is already signalled.
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t) override {
    for (;;) {
      if (IsCancelled()) return LWaitResult::kCancelled;
      if (PlatformMsgWaitForHandles(&handle.handle, 1, 10) == kPlatformWaitObject0) return LWaitResult::kSignalled;
    }
  }
  void SetText(const char16_t* text, int32_t line) override {
    RecordingSink::SetText(text, line);
    // Once false this stays false, so a single report on a wrong thread is remembered.
    onCallerThread = onCallerThread && PlatformCurrentThreadId() == caller;
    if (onText) onText(text);
  }
  std::function<void(PumpingSink&)> onPump;
  std::function<void(const std::u16string&)> onText;
  // Taken at construction, so the sink must be created on the thread that will call
  // RunOnWorkerThread.
  uint32_t caller = PlatformCurrentThreadId();
  bool onCallerThread = true;
};

void ReportAndFail(LJobResult* result, LProgressSink* sink, void*) {
  sink->SetText(u"step", 1);
  sink->SetProgress(0.5);
  sink->ShowError(u"cannot write the file");
  *result = LJobResult::kFailed;
}

TEST(RunOnWorkerThread, ReportsReachTheCallersSinkOnItsThreadUpToTheLastOne) {
  PumpingSink sink;
  LJobResult result = LJobResult::kDone;
  RunOnWorkerThread(&result, &sink, ReportAndFail, nullptr);
  EXPECT_EQ(result, LJobResult::kFailed);
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], (std::pair<std::u16string, int32_t>{u"step", 1}));
  EXPECT_TRUE(sink.onCallerThread);
  EXPECT_EQ(sink.progress, std::vector<double>{0.5});
  // The error came last, just before the work returned: still shown.
  EXPECT_EQ(sink.errors, std::vector<std::u16string>{u"cannot write the file"});
}

struct StubbornWork {
  PlatformHandle started = PlatformCreateEvent(true, false);
  PlatformHandle release = PlatformCreateEvent(true, false);
  std::atomic<bool> finished{false};
  ~StubbornWork() {
    PlatformCloseHandle(started);
    PlatformCloseHandle(release);
  }
  // Never looks at its sink until it is let go.
  static void Run(LJobResult* result, LProgressSink* sink, void* argument) {
    auto* self = static_cast<StubbornWork*>(argument);
    // Setting started before blocking lets the test cancel only when the work is certainly
    // running.
    PlatformSetEvent(self->started);
    PlatformWaitForHandle(self->release, kPlatformInfinite);
    sink->SetText(u"late report", 0);
    self->finished = true;
    *result = LJobResult::kDone;
  }
};

TEST(RunOnWorkerThread, ACancelledCallerShowsTheWaitingLinePumpsItsMessagesAndReturnsOnceTheWorkHasEnded) {
  StubbornWork work;
  PumpingSink sink;
  sink.onPump = [&](PumpingSink& s) {
    // Without the started test the cancel could arrive before the work begins, and the wait for a
    // running job would not be exercised.
    if (PlatformIsEventSet(work.started)) s.cancelled = true;
  };
  // Once the waiting line shows, a message for the caller lets the work go:
  // the call returns only if the caller pumps its messages while it waits.
  LTaskInbox inbox;
  bool releasedByMessage = false;
  sink.onText = [&](const std::u16string& text) {
    if (text != u"Waiting for the process to stop") return;
    ASSERT_TRUE(PostTask(inbox.Target(), [&] {
      releasedByMessage = true;
      PlatformSetEvent(work.release);
    }));
  };
  LJobResult result = LJobResult::kDone;
  RunOnWorkerThread(&result, &sink, StubbornWork::Run, &work);
  // The work itself stored kDone, yet the caller gets kCancelled.
  EXPECT_EQ(result, LJobResult::kCancelled);
  EXPECT_TRUE(work.finished);
  EXPECT_TRUE(releasedByMessage);
  // The "late report" sent after the cancel never reaches the caller's sink; only the waiting line
  // does.
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], (std::pair<std::u16string, int32_t>{u"Waiting for the process to stop", 0}));
}

TEST(RunOnWorkerThread, WithoutWorkTheResultIsFailure) {
  PumpingSink sink;
  LJobResult result = LJobResult::kDone;
  RunOnWorkerThread(&result, &sink, nullptr, nullptr);
  EXPECT_EQ(result, LJobResult::kFailed);
  EXPECT_EQ(RunOnWorkerThread(&sink, LWorkerWork()), LJobResult::kFailed);
}

TEST(RunOnWorkerThread, TypedWorkCarriesItsOwnMoveOnlyStateAndReportsThroughTheCallersSink) {
  PumpingSink sink;
  // A unique_ptr makes the lambda move-only, so the call has to move the work, not copy it.
  auto name = std::make_unique<std::u16string>(u"render.mp4");
  uint32_t workThread = 0;
  LJobResult result = RunOnWorkerThread(&sink, [name = std::move(name), &workThread](LProgressSink& worker) {
    workThread = PlatformCurrentThreadId();
    worker.SetText(name->c_str(), 2);
    return LJobResult::kCancelled;
  });
  // The sink was never cancelled here, so this value can only be the one the work returned.
  EXPECT_EQ(result, LJobResult::kCancelled);
  EXPECT_NE(workThread, PlatformCurrentThreadId());
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], (std::pair<std::u16string, int32_t>{u"render.mp4", 2}));
  EXPECT_TRUE(sink.onCallerThread);
}

}  // namespace
