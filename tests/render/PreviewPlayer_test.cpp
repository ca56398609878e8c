// The preview player driven from the test thread (its interface thread):
// commands and their queue, the play loop's timing on a virtual clock,
// stepping, failures, and closing while a source is blocked.
#include "render/preview/PreviewPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "PlayerTestDoubles.h"
#include "ScopedKeyStore.h"
#include "platform/Event.h"
#include "tests/base/HandBack.h"

namespace {

// Each test sets a source, posts commands and then pumps until the listener or the display has
// recorded the outcome. The fixture opens the player on a recording display and gives it a virtual
// clock, so that times can be compared to the millisecond. Notices land in recorder and pictures
// in display; both keep growing through a test, so the tests empty the display or note a count
// before the part they measure. The last test builds a player of its own on the real clock.
class PreviewPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual time is not a member of the fixture, so without this reset a test would begin at
    // the time the one before it had reached.
    virtualNs = 0;
    // The raw pointer is for the tests' questions only; ownership goes to the reference made for
    // Open, and nothing here deletes the display.
    display = new RecordingDisplay;
    // Clock and listener go in before Open, so that whatever Open sets going already uses them.
    player.SetClock(&clock);
    player.SetListener(&recorder);
    player.Open(LFrameSinkRef(display), false, false);
  }
  // One test has closed the player itself by the time this runs, so Close has to accept a second
  // call.
  void TearDown() override { player.Close(); }

  // Sets a source of count frames at fps and waits until its first frame is shown.
  RateSource* Load(double fps, int count, int readCostMs = 0) {
    auto* made = new RateSource(fps, count, readCostMs);
    // Both keep and source end with this function. After that the RateSource lives only through
    // what the player took over from source, so the returned pointer is good as long as the player
    // holds that source.
    LFrameSourcePtr keep(made);
    FactorySource source([keep] { return keep; });
    player.SetSource(source, LVideoFormat(), 0);
    // Waits for the notice and the picture, so that a Take right after Load removes the first
    // frame and leaves only what the test causes. It is an EXPECT because an ASSERT cannot stand
    // in a function that returns a value.
    EXPECT_TRUE(PumpUntil([&] { return recorder.Count(kPlayerNoticeDuration) > 0 && display->Count() > 0; }));
    return made;
  }
  // count is the total since the test began, not the number of new notices: to wait for one more,
  // ask for the earlier total plus one.
  bool PumpUntilNotice(uint32_t code, size_t count = 1) {
    return PumpUntil([&] { return recorder.Count(code) >= count; });
  }

  // Members are destroyed from the last to the first, so the player goes before the recorder and
  // the clock it points to, and the key store goes last.
  ScopedKeyStore keys;
  VirtualClock clock;
  NoticeRecorder recorder;
  RecordingDisplay* display = nullptr;
  LPreviewPlayer player;
};

TEST(PlayerCommandQueue, KeepsAtMostOneCommandOfEachTypeTheNewestAtTheTail) {
  LPlayerCommandQueue queue;
  queue.Push(MakeSeekCommand(100, false, 0));
  queue.Push(MakePlayerCommand(kPlayerStop));
  // This push displaces the seek to 100 and goes in behind the stop, so the queue holds the stop,
  // then the seek to 200.
  queue.Push(MakeSeekCommand(200, false, 0));
  LPlayerCommand* first = queue.Pop();
  LPlayerCommand* second = queue.Pop();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->type, kPlayerStop);
  EXPECT_EQ(second->type, kPlayerSeek);
  EXPECT_EQ(second->position, 200);
  EXPECT_EQ(queue.Pop(), nullptr);
  // With the queue empty its event must be reset, or a thread waiting on it would wake with
  // nothing to do.
  EXPECT_FALSE(PlatformIsEventSet(queue.Event()));
  // Pop hands the command over to its caller, who deletes it.
  delete first;
  delete second;
}

TEST_F(PreviewPlayerTest, StopOnAnIdlePlayerQueuesNothingAndStartsNoThread) {
  // The player is open but has no source, so neither call has anything to act on.
  player.Stop();
  player.Release();
  EXPECT_FALSE(player.IsThreadRunning());
}

TEST_F(PreviewPlayerTest, FiftyFramesASecondShowsEveryFrameAtLeastFifteenMsApart) {
  Load(50, 100);
  display->Take();
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped));
  std::vector<Shown> shown = display->Take();
  // The first frame gives way to the second, 20 ms later, at the start.
  ASSERT_EQ(shown.size(), 99u);
  // With 20 ms a frame, entry 0 is the frame at 20 and entry 98 the last one, at 1980.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].time, 20 * int64_t(i + 1));
  // The play ended at the end of the source and says so.
  auto stopped = std::find_if(recorder.notices.begin(), recorder.notices.end(),
                              [](const Notice& n) { return n.code == kPlayerNoticeStopped; });
  // 100 frames of 20 ms make 2000: the notice carries the length, not the 1980 of the last frame
  // shown.
  EXPECT_EQ(stopped->value, 2000);
}

// A listener that reads the player's mode when each notice arrives.
class ModeAtNotice : public NoticeRecorder {
 public:
  explicit ModeAtNotice(const LPreviewPlayer& p) : player(p) {}
  void OnPlayStarted() override {
    atStart.push_back(player.Mode());
    // The base class does the counting; without this call the waits on modes.Count would never be
    // met.
    NoticeRecorder::OnPlayStarted();
  }
  void OnStopped(int64_t ms) override {
    atStop.push_back(player.Mode());
    NoticeRecorder::OnStopped(ms);
  }
  const LPreviewPlayer& player;
  std::vector<LPlayerMode> atStart, atStop;
};

TEST_F(PreviewPlayerTest, EachNoticeFindsThePlayerAlreadyInTheStateItTells) {
  Load(50, 20);
  ModeAtNotice modes(player);
  player.SetListener(&modes);
  player.Play(0, -1, -1, false);  // plays to the end
  ASSERT_TRUE(PumpUntil([&] { return modes.Count(kPlayerNoticeStopped) >= 1; }));
  player.Play(0, -1, -1, true);  // plays on until stopped
  ASSERT_TRUE(PumpUntil([&] { return modes.Count(kPlayerNoticePlayStarted) >= 2; }));
  // Counted only after the second start, because starting again can bring a stop notice of its
  // own, which must not pass for the answer to Stop.
  const size_t stopsBefore = modes.Count(kPlayerNoticeStopped);
  player.Stop();
  ASSERT_TRUE(PumpUntil([&] { return modes.Count(kPlayerNoticeStopped) > stopsBefore; }));
  // modes ends with the test body, before TearDown closes the player, so the player must not keep
  // pointing to it.
  player.SetListener(&recorder);
  // The first play may be over by the time its start arrives; the second
  // one runs until stopped.
  ASSERT_EQ(modes.atStart.size(), 2u);
  EXPECT_EQ(modes.atStart[1], LPlayerMode::kPlaying);
  ASSERT_GE(modes.atStop.size(), 2u);
  for (LPlayerMode m : modes.atStop) EXPECT_EQ(m, LPlayerMode::kStopped);
}

TEST_F(PreviewPlayerTest, HundredTwentyFramesASecondShowsAboutEveryOtherFrame) {
  Load(120, 240);
  display->Take();
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped));
  std::vector<Shown> shown = display->Take();
  // 240 frames last 2 s at 8.33 ms each. Showing every other one gives about 120, and the limits
  // leave room for a few more or fewer.
  EXPECT_GE(shown.size(), 110u);
  EXPECT_LE(shown.size(), 125u);
  // One frame step of 8.33 ms is below the limit and two steps, 16.67 ms, are above it, so two
  // neighbouring frames may never both be shown.
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i].time - shown[i - 1].time, 15) << i;
}

TEST_F(PreviewPlayerTest, SustainedLatenessSeeksAheadOfTheClockWithItsNotices) {
  // Reading costs 60 ms for 20 ms of picture, so each frame read in turn puts the play another 40
  // ms behind.
  RateSource* source = Load(50, 500, 60);  // every read takes three frame times
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped));
  auto on = std::find_if(recorder.notices.begin(), recorder.notices.end(),
                         [](const Notice& n) { return n.code == kPlayerNoticeCatchingUp && n.value == 1; });
  ASSERT_NE(on, recorder.notices.end());
  // The search begins at the notice that switched catching up on, so only a switch-off after it
  // counts.
  EXPECT_TRUE(std::any_of(on, recorder.notices.end(),
                          [](const Notice& n) { return n.code == kPlayerNoticeCatchingUp && n.value == 0; }));
  // The list covers the source's whole life. The test itself asks for no position but 0, so a seek
  // beyond 200 can only be the player skipping ahead.
  std::vector<int64_t> seeks = source->Seeks();
  // Beyond the rewind to 0, the graph was sought ahead.
  EXPECT_TRUE(std::any_of(seeks.begin(), seeks.end(), [](int64_t t) { return t > 200; }));
}

TEST_F(PreviewPlayerTest, KeepGoingPassesTheEndOnceAndPlaysOnUntilStopped) {
  Load(50, 25);
  player.Play(0, -1, -1, true);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeEndPassed));
  // The source lasts 25 × 20 = 500 ms, so at 2000 the play is long past its end, and a notice
  // repeated on the way would show in the count below.
  EXPECT_TRUE(PumpUntil([&] { return clock.NowMs() > 2000; }));
  player.Stop();
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped));
  EXPECT_EQ(recorder.Count(kPlayerNoticeEndPassed), 1u);
  auto passed = std::find_if(recorder.notices.begin(), recorder.notices.end(),
                             [](const Notice& n) { return n.code == kPlayerNoticeEndPassed; });
  EXPECT_EQ(passed->value, 0);
}

TEST_F(PreviewPlayerTest, PlayingAgainAfterTheEndRewindsToTheStart) {
  Load(50, 10);
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped));
  display->Take();
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticePlayStarted, 2));
  // Three and not two: besides the ends of both plays, the restart brings a stop notice, and
  // waiting for two could return before the replay is over.
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped, 3));
  std::vector<Shown> again = display->Take();
  ASSERT_FALSE(again.empty());
  // As in any play from the start, the frame at 0 gives way at once to the one at 20. Without the
  // rewind no frame would be left to show.
  EXPECT_EQ(again.front().time, 20);
}

TEST_F(PreviewPlayerTest, StepsForwardAndBackOneFrameAndStopAtBothEnds) {
  Load(50, 10);
  auto step = [&](int32_t type) {
    // Taken before the command is posted, so that only a position notice caused by this step ends
    // the wait.
    size_t before = recorder.Count(kPlayerNoticePosition);
    player.PostCommand(MakePlayerCommand(type));
    EXPECT_TRUE(PumpUntilNotice(kPlayerNoticePosition, before + 1));
    // Takes the newest notice without looking at its code, so the position must be the last one to
    // have arrived.
    return recorder.notices.back().value;
  };
  EXPECT_EQ(step(kPlayerStepForward), 20);
  EXPECT_EQ(step(kPlayerStepForward), 40);
  EXPECT_EQ(step(kPlayerStepBack), 20);
  EXPECT_EQ(step(kPlayerStepBack), 0);
  // The position does not change, yet the notice must still come, or step would wait in vain.
  EXPECT_EQ(step(kPlayerStepBack), 0);  // nothing before the first frame
  EXPECT_EQ(display->Take().back().time, 0);
  // Ten frames of 20 ms start at 0 to 180, so this is the last one, and a step forward can only go
  // to the length, 200.
  player.Seek(180, false, 0);
  ASSERT_TRUE(PumpUntil([&] { return player.PresentationTime() == 180; }));
  EXPECT_EQ(step(kPlayerStepForward), 200);  // the last frame moves to the length
}

TEST_F(PreviewPlayerTest, AFailedReadShowsABlackFrameOfTheDisplayFormat) {
  RateSource* source = Load(50, 10);
  // Set only after Load, which needs a good first picture.
  source->failReads = true;
  display->Take();
  player.Seek(100, false, 0);
  ASSERT_TRUE(PumpUntil([&] { return display->Count() > 0; }));
  Shown black = display->Take().front();
  EXPECT_EQ(black.time, 100);
  EXPECT_EQ(black.first, 0);
  // The black must be opaque; a picture of nothing but zeros would be transparent.
  EXPECT_EQ(black.alpha, 255);
}

TEST_F(PreviewPlayerTest, ARefusedFrameStopsPlaybackWithItsNotice) {
  Load(50, 100);
  display->refuse = true;
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped));
  EXPECT_EQ(recorder.Count(kPlayerNoticeDisplayFailed), 1u);
  // Nobody took the picture shown by Load, so at most one more may have been recorded before the
  // play gave up.
  EXPECT_LE(display->Count(), 2u);
}

TEST_F(PreviewPlayerTest, ClosingReturnsWhileTheSourceIsBlockedInARead) {
  auto* blocked = new BlockedSource;
  // This reference outlasts Close, so the source's flags can still be read afterwards.
  LFrameSourcePtr keep(blocked);
  FactorySource source([keep] { return keep; });
  player.SetSource(source, LVideoFormat(), 0);
  // Close must meet a read that is already blocked; called earlier, it would prove nothing.
  ASSERT_TRUE(PumpUntil([&] { return blocked->blocked.load(); }));
  player.Close();
  EXPECT_TRUE(blocked->sawCancel.load());
  EXPECT_FALSE(player.IsThreadRunning());
}

TEST_F(PreviewPlayerTest, ExtraStreamsFollowThePlayIntoTheirOwnSinks) {
  // 50 frames of 40 ms last 2000 ms, just as long as the main source's 100 frames of 20 ms.
  LFrameSourcePtr angle(new RateSource(25, 50));
  FactorySource angleSource([angle] { return angle; }, nullptr, 8);
  const LRenderSource* sources[] = {&angleSource};
  auto* angleDisplay = new RecordingDisplay;
  LFrameSinkRef sinks[] = {LFrameSinkRef(angleDisplay)};
  player.SetStreamSinks(sinks, 1);
  player.SetStreams(sources, 1);
  Load(50, 100);
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeStopped));
  std::vector<Shown> shown = angleDisplay->Take();
  ASSERT_GE(shown.size(), 40u);
  // The angle's first frame comes with the shown position and again when
  // the play rewinds; then its frames follow the clock to the end.
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i].time, shown[i - 1].time);
  // The angle's last frame is at 49 × 40 = 1960; asking for 1920 lets the play end one frame short
  // of it.
  EXPECT_GE(shown.back().time, 1920);
}

TEST_F(PreviewPlayerTest, NeighbourModeShowsTheFramesBeforeAndAfterThePosition) {
  auto* previous = new RecordingDisplay;
  auto* next = new RecordingDisplay;
  LFrameSinkRef keepPrevious(previous), keepNext(next);
  player.neighbourMode = true;
  player.SetNeighbourSinks(keepPrevious, keepNext);
  Load(50, 100);
  player.Seek(100, false, 0);
  ASSERT_TRUE(PumpUntil([&] { return player.PresentationTime() == 100; }));
  ASSERT_TRUE(PumpUntil([&] { return next->Count() > 0 && previous->Count() > 0; }));
  EXPECT_EQ(display->Take().back().time, 100);
  // Frames are 20 ms apart, so the neighbours of 100 are 80 and 120. The newest picture is taken
  // because the position before the seek may have left others.
  EXPECT_EQ(previous->Take().back().time, 80);
  EXPECT_EQ(next->Take().back().time, 120);
}

TEST_F(PreviewPlayerTest, ANewSourceWhilePlayingResumesForTheSameClipAndStopsForAnother) {
  // Twenty minutes of frames: the plays outlast the test's commands.
  LFrameSourcePtr keep(new RateSource(50, 60000));
  FactorySource same([keep] { return keep; });
  player.SetSource(same, LVideoFormat(), 0);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticeDuration));
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticePlayStarted));
  // Setting the same source during the play must bring a second start notice although nobody calls
  // Play.
  player.SetSource(same, LVideoFormat(), 500);
  ASSERT_TRUE(PumpUntilNotice(kPlayerNoticePlayStarted, 2));
  LFrameSourcePtr other(new RateSource(50, 100));
  // The last argument differs from that of the first source, so the player takes this for another
  // clip.
  FactorySource another([other] { return other; }, nullptr, 9);
  const size_t stopsBefore = recorder.Count(kPlayerNoticeStopped);
  player.SetSource(another, LVideoFormat(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    return player.Mode() == LPlayerMode::kStopped && recorder.Count(kPlayerNoticeStopped) > stopsBefore;
  }));
  // Still two: the other clip was shown but not started.
  EXPECT_EQ(recorder.Count(kPlayerNoticePlayStarted), 2u);
  EXPECT_EQ(display->Take().back().time, 0);  // the other clip's first frame
}

// Real time here: the seek must land while the first play runs.
TEST(PreviewPlayerSeek, SeekWhilePlayingResumesThereWithoutStalePositions) {
  ScopedKeyStore keys;
  NoticeRecorder recorder;
  LPreviewPlayer player;
  player.SetListener(&recorder);
  player.Open(LFrameSinkRef(new RecordingDisplay), false, false);
  // 600 frames at 10 a second last a minute, so the play is still running when the seek comes, and
  // 30 s remain after 30000.
  LFrameSourcePtr keep(new RateSource(10, 600));
  FactorySource source([keep] { return keep; });
  player.SetSource(source, LVideoFormat(), 0);
  player.Play(0, -1, -1, false);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count(kPlayerNoticePlayStarted) == 1; }));
  player.Seek(30000, false, 0);
  // Notices are recorded while the test pumps, so all those from this index on arrive after the
  // seek. A position from before it that was still under way would show up here as a value below
  // 30000.
  const size_t seekAt = recorder.notices.size();
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count(kPlayerNoticePlayStarted) == 2; }));
  // Ensures that the loop below has at least one position to check.
  ASSERT_TRUE(PumpUntil([&] { return recorder.notices.back().code == kPlayerNoticePosition; }));
  for (size_t i = seekAt; i < recorder.notices.size(); ++i)
    if (recorder.notices[i].code == kPlayerNoticePosition) {
      EXPECT_GE(recorder.notices[i].value, 30000) << i;
    }
  player.Stop();
  EXPECT_TRUE(PumpUntil([&] { return recorder.Count(kPlayerNoticeStopped) >= 1; }));
  player.Close();
}

}  // namespace
