/*
 * Checks how a sub-sink passes a stage's reports on to its owner, what the base sink does by
 * itself, and how many handles a set takes. A RecordingSink stands as the owner and logs each
 * call, so the tests compare what arrived there with what the stage was told. Stages can be
 * nested, and then each level applies its own range and line shift in turn.
 */
#include "base/threads/ProgressSink.h"

#include <gtest/gtest.h>

#include "RecordingSink.h"

namespace {

TEST(SubProgressSink, MapsProgressIntoItsRangeAndTextOneLineDown) {
  RecordingSink owner;
  LSubProgressSink stage(&owner, 0.5, 0.25);
  stage.SetProgress(1.0);
  stage.SetProgress(0.0);
  stage.SetText(u"Indexing", 0);
  ASSERT_EQ(owner.progress.size(), 2u);
  EXPECT_DOUBLE_EQ(owner.progress[0], 0.75);
  EXPECT_DOUBLE_EQ(owner.progress[1], 0.5);
  ASSERT_EQ(owner.texts.size(), 1u);
  EXPECT_EQ(owner.texts[0].first, u"Indexing");
  EXPECT_EQ(owner.texts[0].second, 1);
}

TEST(SubProgressSink, NestedStagesAddTheirLinesAndCompose) {
  RecordingSink owner;
  LSubProgressSink stage(&owner, 0.5, 0.5);     // second half of the task
  LSubProgressSink substage(&stage, 0.0, 0.5);  // first half of that stage
  substage.SetText(u"Frame 3", 0);
  // The inner stage turns 1.0 into 0.5, and the outer one turns that into 0.5 + 0.5 * 0.5 = 0.75.
  substage.SetProgress(1.0);
  ASSERT_EQ(owner.texts.size(), 1u);
  EXPECT_EQ(owner.texts[0].second, 2);
  ASSERT_EQ(owner.progress.size(), 1u);
  EXPECT_DOUBLE_EQ(owner.progress[0], 0.75);
}

TEST(SubProgressSink, KeepsTheOwnersBarModeButForwardsErrorsCancelAndWaits) {
  RecordingSink owner;
  LSubProgressSink stage(&owner, 0.1, 0.2);
  // A stage is only part of the owner's bar, so its mode changes must stop here.
  stage.SetIndeterminate();
  stage.SetDeterminate();
  EXPECT_EQ(owner.indeterminate, 0);
  EXPECT_EQ(owner.determinate, 0);
  stage.ShowError(u"Disk full");
  ASSERT_EQ(owner.errors.size(), 1u);
  EXPECT_EQ(owner.errors[0], u"Disk full");

  EXPECT_FALSE(stage.IsCancelled());
  owner.cancelled = true;
  // The owner's answer is set to kCancelled so that each wait below shows it came from there.
  owner.waitAnswer = LWaitResult::kCancelled;
  EXPECT_TRUE(stage.IsCancelled());
  LHandleSet set;
  EXPECT_EQ(stage.WaitMs(5), LWaitResult::kCancelled);
  EXPECT_EQ(stage.WaitForHandle(nullptr, 6), LWaitResult::kCancelled);
  EXPECT_EQ(stage.WaitForHandles(&set, 7), LWaitResult::kCancelled);
  EXPECT_EQ(stage.WaitForHandleNoTimeout(nullptr), LWaitResult::kCancelled);
  EXPECT_EQ(stage.WaitForHandlesNoTimeout(&set), LWaitResult::kCancelled);
  stage.WaitUntilCancelled();
  // Distinct times for the first three waits prove that the timeout passes through unchanged; the
  // untimed ones arrive as kWaitInfinite.
  EXPECT_EQ(owner.waitTimes,
            (std::vector<uint32_t>{5, 6, 7, kWaitInfinite, kWaitInfinite, kWaitInfinite}));
}

TEST(ProgressSink, DefaultDisplayOperationsDoNothingAndUntimedWaitsWaitForever) {
  // Each timed wait gives a different answer, which tells which of them an untimed wait has
  // called.
  struct WaitsOnly : LProgressSink {
    std::vector<uint32_t> times;
    bool IsCancelled() override { return false; }
    LWaitResult WaitMs(uint32_t ms) override { return Log(ms, LWaitResult::kSignalled); }
    LWaitResult WaitForHandle(LWaitHandle, uint32_t ms) override { return Log(ms, LWaitResult::kCancelled); }
    LWaitResult WaitForHandles(LHandleSet*, uint32_t ms) override { return Log(ms, LWaitResult::kTimedOut); }
    LWaitResult Log(uint32_t ms, LWaitResult answer) {
      times.push_back(ms);
      return answer;
    }
  } sink;
  LHandleSet set;
  sink.WaitUntilCancelled();
  EXPECT_EQ(sink.WaitForHandleNoTimeout(nullptr), LWaitResult::kCancelled);
  EXPECT_EQ(sink.WaitForHandlesNoTimeout(&set), LWaitResult::kTimedOut);
  EXPECT_EQ(sink.times, (std::vector<uint32_t>{kWaitInfinite, kWaitInfinite, kWaitInfinite}));
  sink.ShowError(u"x");
  sink.SetText(u"x", 0);
  sink.SetProgress(0.5);
  sink.SetIndeterminate();
  sink.SetDeterminate();
}

TEST(HandleSet, TakesAtMostSixtyThreeCallerHandles) {
  LHandleSet set;
  // An invented value is enough, because the set only stores it and nothing waits on it.
  auto* fake = reinterpret_cast<PlatformHandle>(uintptr_t{0x10});
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(set.Add(fake));
  EXPECT_FALSE(set.Add(fake));
  EXPECT_EQ(set.count, 63u);
  // The refused handle must not have been written past the 63 that count.
  EXPECT_EQ(set.handles[63], nullptr);
}

}  // namespace
