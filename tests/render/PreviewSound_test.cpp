// The preview players' sound on the null device: the output's start, stop
// and release requests, the audio preview player's range end, and the
// registry stopping it when a preview plays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlayerTestDoubles.h"
#include "ScopedKeyStore.h"
#include "tests/audio/MemoryStreams.h"
#include "audio/SoundBackEnd.h"
#include "base/system/SettingsAccess.h"
#include "platform/NullPcmOutput.h"
#include "render/preview/AudioPreviewPlayer.h"
#include "render/preview/PreviewPlayer.h"
#include "tests/base/HandBack.h"

namespace {

// Runs the sound classes without a sound card: the fixture installs this opener, and the samples
// are computed from the frame number. Requests and notices pass through the message queue, so most
// tests make a request, pump, and then look at the state, the reported positions or where the
// stream stands. The scrub tests call the output directly and check the loop window in frames.
LPcmOutput* OpenNull(const char*) { return new LNullPcmOutput(); }

// At 8000 Hz a millisecond is 8 frames, so Tone(40000) lasts 5 s.
LAudioSourceRef Tone(int64_t frames) {
  return LAudioSourceRef(new LFunctionSource(8000, 1, frames, [](int64_t f, int) {
    return 0.25f * std::sin(0.05f * float(f));
  }));
}

class Positions : public LSoundPlayerListener {
 public:
  void OnPosition(const int64_t* ms, int64_t) override { values.push_back(*ms); }
  void OnStopped(int64_t) override { ++stopped; }
  std::vector<int64_t> values;
  int stopped = 0;
};

class PreviewSoundTest : public ::testing::Test {
 protected:
  // The opener is global, so TearDown has to take it back or it would stay in force for later
  // tests.
  void SetUp() override { SetSoundOutputOpener(&OpenNull); }
  void TearDown() override { SetSoundOutputOpener(nullptr); }
  ScopedKeyStore keys;
};

TEST_F(PreviewSoundTest, AStartFollowedByStopAndReleasePlaysThenStopsAndLetsTheStreamGo) {
  LPreviewAudioOutput output;
  ASSERT_TRUE(output.CreateWindow());
  LAudioSourceRef tone = Tone(80000);
  output.StartAudio(tone, 2000, nullptr);
  // A release met while the start still waits keeps the stream for it.
  output.OnMessage(kPreviewAudioRelease);
  PumpMessages();
  EXPECT_TRUE(output.IsStarted());
  EXPECT_GE(tone->GetPosition(), 16000);  // sought to 2 s at 8 kHz
  // Now the stop comes first and no start is waiting, so the release that follows really lets the
  // stream go.
  output.Request(kPreviewAudioStop, nullptr);
  output.Request(kPreviewAudioRelease, nullptr);
  PumpMessages();
  EXPECT_FALSE(output.IsStarted());
  EXPECT_EQ(tone->refCount.load(), 1);  // only ours is left
}

TEST_F(PreviewSoundTest, TheVolumeSettingIsClampedToTheSignedByteGain) {
  // -500 and 300 are cut to the limits, while -126 and 126 just inside them pass unchanged. The
  // lower limit is -127, not the -128 an int8_t could hold, which keeps the range symmetric.
  struct Case {
    int32_t setting;
    int8_t gain;
  } cases[] = {{-500, -127}, {-127, -127}, {-126, -126}, {0, 0}, {126, 126}, {127, 127}, {300, 127}};
  LSoundPlayer sound;
  for (const Case& c : cases) {
    WriteSettingInt(u"Player", u"Volume", c.setting);
    ApplyPlayerVolume(sound);
    EXPECT_EQ(sound.output.volume, c.gain) << c.setting;
  }
}

TEST_F(PreviewSoundTest, AnAudioPreviewWithAnEndStopsThereAndReportsExactlyTheEnd) {
  Positions positions;
  LAudioPreviewPlayer player;
  player.listener = &positions;
  // The tone lasts 5000 ms, so a stop at 300 can only come from the end given here.
  ASSERT_TRUE(player.Play(Tone(40000), 0, 300, false, 1.0));
  ASSERT_TRUE(PumpUntil([&] { return positions.stopped > 0; }));
  ASSERT_FALSE(positions.values.empty());
  EXPECT_EQ(positions.values.back(), 300);
  for (int64_t v : positions.values) EXPECT_LE(v, 300);
  player.Close();
}

TEST_F(PreviewSoundTest, PlayingAPreviewStopsTheAudioPreviewThroughTheRegistry) {
  LAudioPreviewPlayer sound;
  RegisterPlayer(&sound);
  // 100 s of sound cannot run out during the test, so when IsPlaying turns false below, the
  // preview's play is the cause.
  ASSERT_TRUE(sound.Play(Tone(800000), 0, -1, false, 1.0));
  ASSERT_TRUE(sound.IsPlaying());

  VirtualClock clock;
  LPreviewPlayer player;
  player.SetClock(&clock);
  player.Open(LFrameSinkRef(new RecordingDisplay), false, false);
  LFrameSourcePtr keep(new RateSource(50, 50));
  FactorySource source([keep] { return keep; });
  player.SetSource(source, LVideoFormat(), 0);
  player.Play(0, -1, -1, false);
  EXPECT_TRUE(PumpUntil([&] { return !sound.IsPlaying(); }));
  player.Close();
  sound.Close();
}

}  // namespace

namespace {

TEST_F(PreviewSoundTest, ScrubbingLoopsTheWindowAroundTheCursorAndFollowsIt) {
  LPreviewAudioOutput output;
  auto* source = new LFunctionSource(44100, 1, 441000, [](int64_t f, int) { return float(f % 1000) / 1000.0f; });
  LAudioSourceRef stream(source);
  output.StartScrub(stream, 5000);
  ASSERT_NE(output.scrub.loop, nullptr);
  EXPECT_TRUE(output.IsStarted());
  EXPECT_TRUE(output.scrub.IsActive());
  // 5000 ms at 44.1 kHz: frames 218000 to 220795 loop, 2205 crossfaded.
  LLoopPreviewSource* loop = output.scrub.loop;
  EXPECT_EQ(loop->loopStart, 218000);
  EXPECT_EQ(loop->loopEnd, 220795);
  EXPECT_EQ(loop->fadeLength, 2205);
  // The cursor moves to 8 s: the window follows; the stream (read while
  // the feeder is held) stands inside it.
  output.MoveScrub(8000);
  // 8000 ms is frame 352800. As at 5000 ms, the window starts 2500 frames before the cursor and is
  // 2795 long: 350300 to 353095. The same loop object is moved, not replaced.
  EXPECT_EQ(loop->loopStart, 352800 - 2500);
  EXPECT_EQ(loop->loopEnd, 352800 - 2500 + 2795);
  output.Pause();
  EXPECT_GE(source->GetPosition(), loop->loopStart);
  EXPECT_LE(source->GetPosition(), loop->loopEnd);
  // Seeks wrap inside the window.
  loop->Seek(0);
  EXPECT_GE(source->GetPosition(), loop->loopStart);
  loop->Seek(441000);
  // A seek must land on a frame inside the window, so loopEnd itself is excluded here, whereas the
  // reading checked above may have stopped exactly on it.
  EXPECT_LT(source->GetPosition(), loop->loopEnd);
  output.Resume();
  // Stop makes the output drop its loop, so the local pointer must not be used after this.
  output.Stop();
  EXPECT_FALSE(output.scrub.IsActive());
  EXPECT_EQ(output.scrub.loop, nullptr);
}

TEST_F(PreviewSoundTest, TheAudioPreviewScrubsInMediaTimeAndIsNotPlayingMeanwhile) {
  LAudioPreviewPlayer player;
  LAudioSourceRef stream = Tone(400000);
  ASSERT_TRUE(player.Play(stream, 0, -1, false, 2.0));
  player.StartScrub(stream, 20000);  // 10 s of the stream at speed 2
  // The scrub takes the place of the running play, and IsPlaying speaks of the play only, even
  // while the scrub sounds.
  EXPECT_FALSE(player.IsPlaying());
  player.MoveScrub(30000);
  EXPECT_FALSE(player.IsPlaying());
  // Ending the scrub must not bring the earlier play back.
  player.Sound()->Stop();
  EXPECT_FALSE(player.IsPlaying());
  player.Close();
}

}  // namespace
