// The clocked null output plays in real time by its clock: a test clock
// moves time by hand, so pacing, pauses, underruns and rewinds are exact.
#include "platform/NullPcmOutput.h"

#include <gtest/gtest.h>

namespace {

int64_t nowNs = 0;
int64_t TestClock() { return nowNs; }
void Advance(int64_t ms) { nowNs += ms * 1000000; }

class NullPcmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nowNs = 5000000000;
    LPcmConfig c;
    c.rate = 1000;
    c.channels = 2;
    c.bufferFrames = 500;
    c.periodFrames = 10;
    ASSERT_EQ(pcm.Configure(&c), 0);
    EXPECT_EQ(c.bufferFrames, 500);
  }
  float samples[2 * 1000] = {};
  LNullPcmLog log;
  LNullPcmOutput pcm{&log, &TestClock};
};

TEST_F(NullPcmTest, PlaysWhatItHoldsAtItsRateAndTakesNoMoreThanTheBuffer) {
  EXPECT_EQ(pcm.Write(samples, 600), 500);  // the buffer is full
  EXPECT_EQ(pcm.Delay(), 500);
  EXPECT_EQ(pcm.Available(), 0);
  Advance(120);
  EXPECT_EQ(pcm.Delay(), 380);
  EXPECT_EQ(pcm.Available(), 120);
  EXPECT_TRUE(pcm.WaitForRoom(120, 0));
  EXPECT_FALSE(pcm.WaitForRoom(121, 0));
  Advance(380);
  EXPECT_EQ(pcm.Delay(), 0);
  EXPECT_EQ(log.drainedAtNs - log.firstStartNs, 500000000);
  EXPECT_EQ(log.underruns, 0);
}

TEST_F(NullPcmTest, PauseHoldsTheClockAndUnderrunsAreRecordedNotPlayed) {
  pcm.Write(samples, 100);
  Advance(40);
  pcm.SetPaused(true);
  Advance(1000);
  EXPECT_EQ(pcm.Delay(), 60);  // nothing played while held
  pcm.SetPaused(false);
  Advance(60);
  EXPECT_EQ(pcm.Delay(), 0);
  Advance(200);  // dry for 200 ms
  pcm.Write(samples, 50);
  EXPECT_EQ(log.underruns, 1);
  EXPECT_EQ(log.underrunNs, 200000000);
  EXPECT_EQ(pcm.Delay(), 50);
  Advance(50);
  // Device time from the first frame to the last, less the gap and the
  // pause, is exactly the 150 frames written.
  EXPECT_EQ(log.drainedAtNs - log.firstStartNs - log.underrunNs - log.pausedNs, 150000000);
}

TEST_F(NullPcmTest, RewindTakesBackOnlyWhatIsNotHeardAndDropEmpties) {
  pcm.Write(samples, 300);
  Advance(100);
  EXPECT_EQ(pcm.Rewind(1000), 200);
  EXPECT_EQ(pcm.Delay(), 0);
  pcm.Write(samples, 100);
  EXPECT_EQ(pcm.Delay(), 100);
  EXPECT_TRUE(pcm.Drop());
  EXPECT_EQ(pcm.Delay(), 0);
  EXPECT_EQ(pcm.Available(), 500);
}

TEST(NullPcmOutput, RefusesRatesOutsideTheSupportedRange) {
  LNullPcmOutput pcm;
  LPcmConfig c;
  c.rate = 100;
  EXPECT_EQ(pcm.Configure(&c), kPcmErrorFormat);
  c.rate = 48000;
  c.channels = 0;
  EXPECT_EQ(pcm.Configure(&c), kPcmErrorFormat);
}

TEST(PcmOutput, NullAndAMissingDefaultCardOpenTheClockedNullDevice) {
  LPcmOutput* named = PlatformOpenSoundOutput("null");
  ASSERT_NE(named, nullptr);
  EXPECT_TRUE(named->IsNullDevice());
  delete named;
  if (PlatformCountSoundCards() == 0) {
    LPcmOutput* fallback = PlatformOpenSoundOutput("default");
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->IsNullDevice());
    delete fallback;
  }
  EXPECT_EQ(PlatformOpenSoundOutput("no-such-pcm-anywhere"), nullptr);
}

TEST(PcmOutput, ExtraConfigurationMustParse) {
  EXPECT_FALSE(PlatformSetSoundConfigText("pcm.broken { type"));
  EXPECT_TRUE(PlatformSetSoundConfigText(""));
}

}  // namespace
