// The image sequence player on a virtual clock and without sound: frames are
// handed over when due, a seek while stopped shows exactly one frame, the
// last frame is repeated at the end, and a refusing sink ends the play.
#include "render/preview/ImageSequencePlayer.h"

#include <gtest/gtest.h>

#include "PlayerTestDoubles.h"
#include "ScopedKeyStore.h"
#include "tests/base/HandBack.h"

namespace {

class PumpNotices : public LFramePumpListener {
 public:
  void OnTimeUpdated(int64_t ms, uint64_t) override { lastTime = ms; }
  void OnEnded(uint64_t) override { ++ended; }
  void OnSinkRefused(uint64_t) override { ++refused; }
  int64_t lastTime = -1;
  int ended = 0;
  int refused = 0;
};

// Records the virtual time of each frame it is given.
class TimedDisplay : public RecordingDisplay {
 public:
  bool PutFrame(const LVideoFrame& frame) override {
    at.push_back(virtualNs.load() / 1000000);
    return RecordingDisplay::PutFrame(frame);
  }
  std::vector<int64_t> at;  // only the player thread writes, tests read after it ended
};

class ImageSequencePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    virtualNs = 0;
    player.SetClock(&clock);
    player.listener = &notices;
    display = new TimedDisplay;
    player.sink = LFrameSinkRef(display);
    player.source = LFrameSourcePtr(new RateSource(10, 5));
  }
  ScopedKeyStore keys;
  VirtualClock clock;
  PumpNotices notices;
  TimedDisplay* display = nullptr;
  LImageSequencePlayer player;
};

TEST_F(ImageSequencePlayerTest, PlaysEachFrameWhenDueAndTheLastOnceMoreAtTheEnd) {
  LFrameSinkRef keep = player.sink;
  player.Play(0);
  ASSERT_TRUE(PumpUntil([&] { return notices.ended == 1; }));
  std::vector<Shown> shown = display->Take();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(display->at.front(), 0);  // the first frame at once
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(shown[i].first, i);
    // Due when within 5 ms: handed over at most 5 ms early, never late here.
    EXPECT_GE(display->at[i], 100 * i - 5);
    EXPECT_LE(display->at[i], 100 * i);
  }
  EXPECT_EQ(shown[5].first, 4);
  EXPECT_FALSE(player.IsPlaying());  // stopped before the notice went out
}

TEST_F(ImageSequencePlayerTest, ASeekWhileStoppedShowsExactlyOneFrameAndReturnsAfterTheThread) {
  LFrameSinkRef keep = player.sink;
  player.Seek(200);
  EXPECT_FALSE(player.IsRunning());
  std::vector<Shown> shown = display->Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 2);
  EXPECT_EQ(shown[0].time, 200);
  ASSERT_TRUE(PumpUntil([&] { return notices.lastTime == 200; }));
  EXPECT_EQ(notices.ended, 0);
}

TEST_F(ImageSequencePlayerTest, ARefusingSinkEndsThePlayWithItsNotice) {
  LFrameSinkRef keep = player.sink;
  display->refuse = true;
  player.Play(100);
  ASSERT_TRUE(PumpUntil([&] { return notices.refused == 1; }));
  EXPECT_FALSE(player.IsPlaying());  // stopped before the notice went out
  player.Join();
  EXPECT_EQ(display->Count(), 1u);
  EXPECT_EQ(notices.ended, 0);
}

}  // namespace
