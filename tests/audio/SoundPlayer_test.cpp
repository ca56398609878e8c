// The sound player end to end over the clocked null device (a double
// opener hands out null outputs whose logs the tests read) and, through
// real alsa-lib, over a file PCM whose output ffprobe reads.
#include "audio/SoundPlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ffprobe.h"
#include "MemoryStreams.h"
#include "ScratchFolder.h"
#include "audio/AudioStream.h"
#include "audio/LimiterSource.h"
#include "platform/NullPcmOutput.h"
#include "tests/base/HandBack.h"

namespace {

LNullPcmLog* currentLog = nullptr;
std::atomic<int> opens{0};
int32_t pickyRate = 0;  // 0: any rate; else the only rate the device takes
int32_t nativeChannels = 2;
bool hintsGone = false;

// A null output that takes one rate only, as a device without resampling.
class LPickyPcm : public LNullPcmOutput {
 public:
  using LNullPcmOutput::LNullPcmOutput;
  int32_t Configure(LPcmConfig* config) override {
    if (pickyRate && config->rate != pickyRate) return kPcmErrorFormat;
    return LNullPcmOutput::Configure(config);
  }
  void GetNativeFormat(int32_t* rate, int32_t* channels) override {
    *rate = pickyRate;
    *channels = nativeChannels;
  }
};

LPcmOutput* OpenNull(const char*) {
  ++opens;
  return new LPickyPcm(currentLog);
}

std::vector<LSoundHint> Hints() { return {{"nullish", "Null Device"}}; }
void FixedHints(bool output, std::vector<LSoundHint>* hints) {
  hints->clear();
  if (output && !hintsGone) *hints = Hints();
}

struct Event {
  char what;  // 'S' started, 'P' position, 'L' levels, 'E' stopped
  int64_t value;
};

class Recorder : public LSoundPlayerListener {
 public:
  void OnStarted(int64_t) override { events.push_back({'S', 0}); }
  void OnStopped(int64_t) override {
    stoppedNs = LNullPcmOutput::MonotonicNs();
    events.push_back({'E', 0});
  }
  void OnPosition(const int64_t* ms, int64_t) override { events.push_back({'P', *ms}); }
  void OnLevels(const LSoundLevels* levels, int64_t) override {
    events.push_back({'L', levels->count});
    bool allClipped = levels->count > 0;
    for (int i = 0; i < levels->count; ++i) allClipped = allClipped && levels->levels[i] == 1;
    if (allClipped) ++clippedNotices;
  }
  void OnPaused(int64_t) override { events.push_back({'Z', 0}); }
  bool Stopped() const { return !events.empty() && events.back().what == 'E'; }
  std::vector<Event> events;
  int64_t stoppedNs = 0;
  int clippedNotices = 0;
};

LAudioSourceRef Tone(int32_t rate, uint8_t channels, int64_t frames, float peak = kLimit16Bit) {
  auto* s = new LFunctionSource(rate, channels, frames, [](int64_t f, int c) {
    return 0.5f * std::sin(0.05f * float(f) + float(c));
  });
  s->peakBound = peak;
  return LAudioSourceRef(s);
}

LSoundDevice DeviceFromText(const char16_t* text) {
  LSoundDevice d;
  ResolveSoundDeviceText(d, text);
  return d;
}

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    currentLog = &log;
    opens = 0;
    pickyRate = 0;
    nativeChannels = 2;
    hintsGone = false;
    SetSoundOutputOpener(&OpenNull);
    SetSoundHintLister(&FixedHints);
    player.listener = &recorder;
  }
  void TearDown() override {
    player.Stop();
    SetSoundOutputOpener(nullptr);
    SetSoundHintLister(nullptr);
    currentLog = nullptr;
  }
  LNullPcmLog log;
  Recorder recorder;
  LSoundPlayer player;
};

TEST_F(SoundPlayerTest, LimiterOnlyAboveThePeakBoundAndUnusableStreamsNeverOpenTheDevice) {
  player.output.SetDevice(DeviceFromText(u"[DirectSound] Default Playback Device"));
  for (float peak : {kLimit16Bit, 1.0f}) {
    LAudioSourceRef tone = Tone(8000, 2, 80000, peak);
    ASSERT_TRUE(player.Play(tone));
    auto* tap = dynamic_cast<LPlaybackHistoryTap*>(player.PlayedStream().get());
    ASSERT_NE(tap, nullptr);
    if (peak == kLimit16Bit)
      EXPECT_EQ(tap->source.get(), tone.get());
    else
      EXPECT_NE(dynamic_cast<LLimiterSource*>(tap->source.get()), nullptr);
    EXPECT_TRUE(player.Stop());
  }
  opens = 0;
  LAudioSourceRef broken = Tone(8000, 2, 100);
  broken->state = kAudioStateFileNotOpened;
  EXPECT_FALSE(player.Play(broken));
  EXPECT_FALSE(player.Play(LAudioSourceRef()));
  EXPECT_EQ(opens, 0);
  // No device at all: refused too.
  player.output.SetDevice(DeviceFromText(u"[ASIO] Some Driver"));
  EXPECT_FALSE(player.Play(Tone(8000, 2, 100)));
  EXPECT_EQ(player.PlayedStream().get(), GetSilentAudioSource());
}

TEST_F(SoundPlayerTest, AFiniteStreamEndsWithItsLengthThenStopsOnEveryRole) {
  for (const char16_t* text : {u"[MME] Default Playback Device", u"[DirectSound] Default Playback Device",
                               u"[CoreAudio] Null Device"}) {
    SCOPED_TRACE(text[1] == 'M' ? "block queue" : text[1] == 'D' ? "looping buffer" : "ring");
    LSoundDevice device = text[1] == 'M' ? LSoundDevice() : DeviceFromText(text);
    if (text[1] == 'M') SetDefaultWaveOutDevice(device);
    player.output.SetDevice(device);
    recorder.events.clear();
    ASSERT_TRUE(player.Play(Tone(8000, 2, 2400)));  // 300 ms
    ASSERT_TRUE(PumpUntil([&] { return recorder.Stopped(); }));
    const std::vector<Event>& e = recorder.events;
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front().what, 'S');
    EXPECT_EQ(e[e.size() - 2].what, 'P');
    EXPECT_EQ(e[e.size() - 2].value, 300);
    int64_t last = 0;
    for (const Event& ev : e) {
      if (ev.what != 'P') continue;
      EXPECT_GE(ev.value, last);
      last = ev.value;
    }
    EXPECT_FALSE(player.IsStarted());
  }
}

TEST_F(SoundPlayerTest, AStalledLiveStreamKeepsPlaying) {
  player.output.SetDevice(DeviceFromText(u""));
  auto* live = new LFunctionSource(8000, 1, 800, [](int64_t, int) { return 0.1f; });
  live->peakBound = kLimit16Bit;
  live->live = true;
  ASSERT_TRUE(player.Play(LAudioSourceRef(live)));
  // Nothing new arrives: the player waits for it and never posts an end.
  EXPECT_FALSE(PumpUntil([&] { return recorder.Stopped(); }, 700));
  EXPECT_TRUE(player.IsStarted());
  EXPECT_TRUE(player.Stop());
  EXPECT_TRUE(recorder.Stopped());
}

TEST_F(SoundPlayerTest, ADeviceRefusingTheRatePlaysAfterOneResample) {
  pickyRate = 48000;
  for (const char16_t* text : {u"[CoreAudio] Null Device", u"[DirectSound] Default Playback Device"}) {
    player.output.SetDevice(DeviceFromText(text));
    ASSERT_TRUE(player.Play(Tone(44100, 2, 44100)));
    EXPECT_EQ(player.PlayedStream()->sampleRate, 48000);
    EXPECT_EQ(player.output.GetSampleRate(), 48000);
    EXPECT_TRUE(player.Stop());
  }
}

TEST_F(SoundPlayerTest, ChannelCountsFitTheDevice) {
  // Ten channels play as eight on the looping buffer.
  player.output.SetDevice(DeviceFromText(u""));
  ASSERT_TRUE(player.Play(Tone(8000, 10, 8000)));
  EXPECT_EQ(player.PlayedStream()->channels, 8);
  // The ring plays at the device's own channel count.
  nativeChannels = 6;
  player.output.SetDevice(DeviceFromText(u"[CoreAudio] Null Device"));
  ASSERT_TRUE(player.Play(Tone(8000, 2, 8000)));
  EXPECT_EQ(player.PlayedStream()->channels, 6);
  EXPECT_TRUE(player.Stop());
  // A described device that is no longer there: no device.
  hintsGone = true;
  EXPECT_FALSE(player.Play(Tone(8000, 2, 8000)));
  EXPECT_EQ(player.output.renderRing.error.load(), kSoundErrorNoDevice);
}

TEST_F(SoundPlayerTest, PauseResyncAndStopWhilePaused) {
  player.output.SetDevice(DeviceFromText(u""));
  EXPECT_EQ(player.Resync(true), 0);  // not paused: nothing
  ASSERT_TRUE(player.Play(Tone(8000, 2, 80000)));
  ASSERT_TRUE(PumpUntil([&] { return player.output.GetQueuedFrames() > 1600; }));
  player.Pause();
  int64_t before = player.PlayedStream()->GetPosition();
  int64_t rewound = player.Resync(true);
  EXPECT_GT(rewound, 0);
  EXPECT_EQ(player.history.crossfade.load() == 0, true);  // the refill already faded
  EXPECT_LE(player.PlayedStream()->GetPosition(), before);
  player.Resume();
  player.Pause();
  EXPECT_TRUE(player.Stop());  // returns while paused
  EXPECT_TRUE(recorder.Stopped());
}

TEST_F(SoundPlayerTest, TheRingRestartKeepsOneDeviceBuffer) {
  player.output.SetDevice(DeviceFromText(u"[CoreAudio] Null Device"));
  ASSERT_TRUE(player.Play(Tone(8000, 2, 80000)));
  player.Pause();
  LRenderRingOutput& ring = player.output.renderRing;
  int64_t content = ring.RingContent();
  int64_t rewound = player.Resync(false);
  EXPECT_EQ(rewound, (content - ring.Reserve()) / 2);
  EXPECT_LE(ring.RingContent(), ring.Reserve());
  EXPECT_EQ(ring.Reserve(), 2 * ring.DeviceBufferFrames());
  player.Resume();
}

TEST_F(SoundPlayerTest, AFullScaleChannelWhileTheLimiterActsIsReportedClipped) {
  player.output.SetDevice(DeviceFromText(u""));
  // Twice full scale: the limiter holds it just below, and says it acted.
  auto* loud = new LFunctionSource(8000, 2, 4000, [](int64_t f, int) { return (f & 1) ? 2.0f : -2.0f; });
  ASSERT_TRUE(player.Play(LAudioSourceRef(loud)));
  ASSERT_TRUE(PumpUntil([&] { return recorder.Stopped(); }));
  EXPECT_GT(recorder.clippedNotices, 0);
}

TEST_F(SoundPlayerTest, DeviceLevelPauseSeekAndReplace) {
  player.output.SetDevice(DeviceFromText(u""));
  ASSERT_TRUE(player.Play(Tone(8000, 2, 80000)));
  player.SeekWhilePlaying(40000);
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events.back().what, 'P');
  EXPECT_EQ(recorder.events.back().value, 5000);
  ASSERT_TRUE(PumpUntil([&] { return player.output.loopBuffer.GetPlayedPosition() >= 40000; }));
  player.PauseOutput();
  EXPECT_EQ(recorder.events.back().what, 'Z');
  EXPECT_FALSE(player.output.IsStopped());
  // A replacement is refused while playing, taken while paused.
  EXPECT_FALSE(player.ReplaceStream(Tone(8000, 2, 80000)));
  player.Pause();
  EXPECT_FALSE(player.ReplaceStream(Tone(8000, 1, 80000)));  // the device keeps its channels
  LAudioSourceRef next = Tone(8000, 2, 80000);
  ASSERT_TRUE(player.ReplaceStream(next));
  EXPECT_EQ(next->GetPosition(), player.history.savedPosition);
  player.ResumeOutput();
  player.Resume();
  EXPECT_TRUE(player.Stop());
}

// A stream whose reads block until released, as a stalled decoder's.
class LBlockingSource : public LAudioSource {
 public:
  LBlockingSource() {
    sampleRate = 8000;
    channels = 2;
    peakBound = kLimit16Bit;
  }
  void Read(float* buffer, int64_t frames) override {
    std::unique_lock<std::mutex> held(lock);
    ++reads;
    if (reads > 2) {
      blocked = true;
      released.wait(held, [this] { return open; });
    }
    std::fill(buffer, buffer + frames * channels, 0.0f);
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return 1 << 30; }
  void Release() {
    std::lock_guard<std::mutex> held(lock);
    open = true;
    released.notify_all();
  }
  bool IsBlocked() {
    std::lock_guard<std::mutex> held(lock);
    return blocked;
  }
  std::mutex lock;
  std::condition_variable released;
  bool open = false;
  bool blocked = false;
  int reads = 0;
  std::atomic<int64_t> position{0};
};

TEST_F(SoundPlayerTest, PauseAndStopDoNotWaitWithoutLimitOnABlockedRead) {
  player.output.SetDevice(DeviceFromText(u""));
  player.stopWaitMs = 100;
  auto* stuck = new LBlockingSource();
  LAudioSourceRef hold(stuck);
  ASSERT_TRUE(player.Play(hold));
  ASSERT_TRUE(PumpUntil([&] { return stuck->IsBlocked(); }));
  player.Pause();                // returns although the feeder is caught
  EXPECT_FALSE(player.Stop());   // and so does Stop, saying it could not
  EXPECT_TRUE(player.IsStarted());
  stuck->Release();
  EXPECT_TRUE(PumpUntil([&] { return player.Stop(); }));
  EXPECT_TRUE(recorder.Stopped());
}

// The timing check, measured on the device's own clock: from its
// first frame to its last, less any underrun gap, the null device played
// 2.0 s (the last block's padding included). The wall clock only gives the
// lower bound (nothing can end early) and a generous guard against a hang.
TEST_F(SoundPlayerTest, ATwoSecondStreamStopsAfterTwoSecondsOfDeviceTime) {
  player.output.SetDevice(DeviceFromText(u""));
  int64_t startNs = LNullPcmOutput::MonotonicNs();
  ASSERT_TRUE(player.Play(Tone(44100, 2, 88200)));
  ASSERT_TRUE(PumpUntil([&] { return recorder.Stopped(); }));
  int64_t deviceNs = log.drainedAtNs - log.firstStartNs - log.underrunNs - log.pausedNs;
  EXPECT_NEAR(deviceNs / 1e6, 2000.0, 50.0) << log.underruns << " underruns";
  EXPECT_GE(recorder.stoppedNs - startNs, 1950000000);
  EXPECT_GE(recorder.stoppedNs, log.drainedAtNs.load());  // never before the last frame was heard
  EXPECT_LT(recorder.stoppedNs - startNs, 12000000000);  // a hang guard, not a timing bound
}

TEST(SoundPlayerAlsa, AFilePcmReceivesExactlyThePlayedSixteenBitSamples) {
  ScratchFolder folder;
  std::string file = folder.Native("played.wav");
  // A device that takes 16-bit samples only, writing a WAV file over ALSA's
  // null PCM: the player falls back from floats to 16-bit for it.
  std::string rc = "pcm.roduvidotest { type linear slave { pcm { type file slave { pcm { type null } } file \"" + file +
                   "\" format \"wav\" } format S16_LE } }";
  ASSERT_TRUE(PlatformSetSoundConfigText(rc.c_str()));
  SetSoundHintLister([](bool output, std::vector<LSoundHint>* hints) {
    hints->clear();
    if (output) hints->push_back({"roduvidotest", "Test File"});
  });
  const int64_t frames = 4000;
  auto value = [](int64_t f, int c) { return 0.9f * std::sin(0.01f * float(f * (c + 1))); };
  {
    LSoundPlayer player;
    Recorder recorder;
    player.listener = &recorder;
    LSoundDevice device;
    ResolveSoundDeviceText(device, u"[DirectSound] roduvidotest");
    ASSERT_STREQ(device.pcmName, "roduvidotest");
    player.output.SetDevice(device);
    auto* s = new LFunctionSource(8000, 2, frames, value);
    s->peakBound = kLimit16Bit;
    ASSERT_TRUE(player.Play(LAudioSourceRef(s)));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Stopped(); }));
    EXPECT_TRUE(player.output.loopBuffer.sixteenBit);
  }
  SetSoundHintLister(nullptr);
  PlatformSetSoundConfigText("");

  std::string probe = RunFfprobe("-show_entries stream=codec_name,sample_rate,channels -of compact=p=0:nk=1", file);
  EXPECT_EQ(probe, "pcm_s16le|8000|2\n");
  int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<char> bytes(1 << 20);
  ssize_t n = read(fd, bytes.data(), bytes.size());
  close(fd);
  ASSERT_GT(n, 44);
  const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data() + 44);
  int64_t count = (n - 44) / 2;
  ASSERT_GE(count, frames * 2);
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < 2; ++c)
      ASSERT_EQ(samples[f * 2 + c], static_cast<int16_t>(std::lround(value(f, c) * 32767.0f))) << f;
  for (int64_t i = frames * 2; i < count; ++i) ASSERT_EQ(samples[i], 0) << "padding at " << i;
}

}  // namespace
