// The job progress relay between a worker, its job and the owner's window.
#include "render/preview/JobProgressRelay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "platform/Event.h"
#include "tests/base/HandBack.h"

namespace {

// Connects a relay to a silent worker, a status record, a recording window and an owner that keeps
// results, then checks what each of them gets. Messages reach the window through its queue, so
// Posted pumps until one has arrived before reading it. The relay is given pointers to the
// fixture's members and the cancel event, so each test creates it as a local that ends before
// TearDown closes the event.
class Results : public LJobNoticeOwner {
 public:
  uint64_t StoreJobNotice(LJobNotice* notice) override {
    // The owner takes over the notice. It is stored before the id is formed, so the first one gets
    // 41.
    kept.emplace_back(notice);
    return 40 + kept.size();
  }
  std::vector<std::unique_ptr<LJobNotice>> kept;
};

class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cancel = PlatformCreateEvent(true, false);
    window = handler.Window();
  }
  void TearDown() override { PlatformCloseHandle(cancel); }
  // Waits for at least one message and returns the latest. The code must be the 77 given to the
  // relay.
  LJobStatusRecord Posted() {
    EXPECT_TRUE(PumpUntil([&] { return !handler.received.empty(); }));
    EXPECT_EQ(handler.received.back().code, 77u);
    EXPECT_EQ(handler.received.back().size, 24u);
    return handler.received.back().As<LJobStatusRecord>();
  }
  RecordingHandler handler;
  PlatformTarget window = 0;
  PlatformHandle cancel = nullptr;
  LSilentProgressSink worker;
  LJobStatusRecord status;
  Results results;
};

TEST_F(RelayTest, AnErrorArrivesCutTo259CharactersAsAFailedStatus) {
  LJobProgressRelay r(&worker, &status, &window, &results, 77, cancel);
  std::u16string text(300, u'x');
  r.ShowError(text.c_str());
  EXPECT_EQ(std::u16string(r.ErrorText()).size(), 259u);
  EXPECT_EQ(Posted().status, kJobStatusFailed);
}

TEST_F(RelayTest, AResultIsStoredAndItsIdPosted) {
  LJobProgressRelay r(&worker, &status, &window, &results, 77, cancel);
  PostJobResult(r, new LJobNotice);
  LJobStatusRecord posted = Posted();
  EXPECT_EQ(posted.status, kJobStatusDone);
  // The message carries the stored notice's id, not a pointer to it.
  EXPECT_EQ(posted.value, 41u);
  ASSERT_EQ(results.kept.size(), 1u);
}

TEST_F(RelayTest, TheJobsCancelEventCancelsWhileTheWorkerRunsOn) {
  LJobProgressRelay r(&worker, &status, &window, &results, 77, cancel);
  EXPECT_FALSE(r.IsCancelled());
  // A plain wait that runs its full time answers kSignalled, whereas WaitForHandles answers
  // kTimedOut.
  EXPECT_EQ(r.WaitMs(1), LWaitResult::kSignalled);
  PlatformSetEvent(cancel);
  EXPECT_TRUE(r.IsCancelled());
  // The job's cancel event is not passed down to the worker's own sink.
  EXPECT_FALSE(worker.IsCancelled());
  // The event stays set, so this returns without waiting out the ten seconds.
  EXPECT_EQ(r.WaitMs(10000), LWaitResult::kCancelled);
}

TEST_F(RelayTest, AWaitOnAFullHandleSetWaitsOnTheCancelEventAndTheFirstSixtyTwo) {
  LJobProgressRelay r(&worker, &status, &window, &results, 77, cancel);
  std::vector<PlatformHandle> events;
  LHandleSet set;
  for (int i = 0; i < 63; ++i) events.push_back(PlatformCreateEvent(true, false));
  set.count = 63;  // a set holds 63; the relay keeps 62 of them
  for (int i = 0; i < 63; ++i) set.handles[i] = events[i];
  // Index 62 is the 63rd handle, the one left out, so setting it wakes nobody. Index 61 is the
  // last one kept.
  PlatformSetEvent(events[62]);
  EXPECT_EQ(r.WaitForHandles(&set, 20), LWaitResult::kTimedOut);
  PlatformSetEvent(events[61]);
  EXPECT_EQ(r.WaitForHandles(&set, 20), LWaitResult::kSignalled);
  for (PlatformHandle e : events) PlatformCloseHandle(e);
}

TEST(TransitionTypes, OneToFiftySixWithoutThirtySix) {
  struct Case {
    int32_t id;
    bool valid;
  } cases[] = {{0, false}, {1, true}, {35, true}, {36, false}, {37, true}, {56, true}, {57, false}, {-1, false}};
  // The table tries both sides of each limit and of the gap at 36.
  for (const Case& c : cases) EXPECT_EQ(IsValidTransitionType(c.id), c.valid) << c.id;
}

}  // namespace
