// The failure record: what a failure writes, the rule that marks failures
// soon after an allocation failure, and one allocation failure at a time.
#include "app/FailureRecord.h"

#include <gtest/gtest.h>

#include "FailingAllocator.h"
#include "UsageClockFixture.h"
#include "base/containers/CheckedAlloc.h"

namespace {

class FailureRecordTest : public ::testing::Test {
 protected:
  UsageClockFixture clock;
  static std::u16string Failed() { return UsageClockFixture::Value(u"UsageStats", u"LastFailed"); }
  static std::u16string Reason() { return UsageClockFixture::Value(u"UsageStats", u"LastFailedReason"); }
};

TEST_F(FailureRecordTest, FailedAllocationIsRecorded) {
  WriteSettingString(u"UsageStats", u"LastFailedReason", u"old reason");
  SetAllocationFailureHook(RecordAllocationFailure);
  {
    FailingAllocator failing(0);
    EXPECT_EQ(CheckedMalloc(64), nullptr);
  }
  SetAllocationFailureHook(nullptr);
  EXPECT_EQ(Failed(), u"malloc");
  EXPECT_EQ(Reason(), u"");
}

TEST_F(FailureRecordTest, ReasonIsMarkedWithinFiveSecondsOfAnAllocationFailure) {
  struct Case {
    int64_t after;  // seconds after the allocation failure
    const char16_t* reason;
    const char16_t* stored;
  };
  const Case cases[] = {
      {0, u"NoFreeSpace", u"MALLOC NoFreeSpace"},
      {4, u"NoFreeSpace", u"MALLOC NoFreeSpace"},
      {4, u"", u"MALLOC"},
      {5, u"NoFreeSpace", u"NoFreeSpace"},
      {60, u"", u""},
  };
  for (const Case& c : cases) {
    ResetFailureRecordForTesting();
    RecordAllocationFailure();
    clock.Advance(c.after);
    RecordLastFailure(u"LowDiskSpc", c.reason);
    EXPECT_EQ(Failed(), u"LowDiskSpc");
    EXPECT_EQ(Reason(), c.stored) << c.after << " s";
  }
}

TEST_F(FailureRecordTest, WithoutAnAllocationFailureTheReasonStays) {
  RecordLastFailure(u"mf.FFMPEG", u"open failed");
  EXPECT_EQ(Reason(), u"open failed");
  RecordExportTypeFailure(7);
  EXPECT_EQ(Failed(), u"xt7");
  EXPECT_EQ(Reason(), u"");
  RecordPairFailure(u"xvc", u"H264");
  EXPECT_EQ(Failed(), u"xvc.H264");
}

// The recorder runs inside the once-at-a-time flag: a failure reached from
// it (an allocation inside the recording) writes nothing.
TEST_F(FailureRecordTest, AFailureWhileRecordingWritesNothing) {
  static int calls = 0;
  static std::u16string tag;
  calls = 0;
  SetCallStackRecorder([](const char16_t* name) {
    ++calls;
    tag = name;
    WriteSettingString(u"UsageStats", u"LastFailed", u"marker");
    RecordAllocationFailure();
    FailingAllocator failing(0);
    CheckedMalloc(8);  // through the registered hook
  });
  SetAllocationFailureHook(RecordAllocationFailure);
  RecordAllocationFailure();
  SetAllocationFailureHook(nullptr);
  SetCallStackRecorder(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(tag, u"LMallocFail");
  EXPECT_EQ(Failed(), u"marker");
  // Once done, the next failure records again.
  RecordAllocationFailure();
  EXPECT_EQ(Failed(), u"malloc");
}

}  // namespace
