// The recorder end to end over a programmed capture device: what it writes
// at once and voice-activated (pre-roll, silence limit, the final trim),
// its maximum length, a held start, a stalled device and a silent loopback.
// Every wait is for a state the recorder or the device set before it
// could be seen.
#include "audio/record/SoundRecorder.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "SyntheticCapture.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/record/RecordMixer.h"
#include "base/system/SettingsAccess.h"
#include "tests/base/HandBack.h"

namespace {

SyntheticProgram program;
SyntheticStatus* device = nullptr;
std::string lastOpened;

LPcmInput* OpenSynthetic(const char* name) {
  lastOpened = name;
  if (std::string(name) == "missing") return nullptr;
  return new SyntheticCapture(program, device);
}

std::vector<LSoundHint> hints;
void FixedHints(bool output, std::vector<LSoundHint>* out) {
  out->clear();
  if (!output) *out = hints;
}

bool autotrim = false;
const LSettingsFunctions kSettings = {
    nullptr, nullptr,
    [](const char16_t* section, const char16_t* name, bool defaultValue) {
      return std::u16string(section) == u"Recorder" && std::u16string(name) == u"Autotrim" ? autotrim
                                                                                           : defaultValue;
    },
    nullptr, nullptr};

struct Notice {
  char what;  // 'R' recording, 'W' waiting, 'S' stopped, 'P' position, 'E' error
  int64_t value;
};

class Listener : public LSoundRecorderListener {
 public:
  void OnRecording(int64_t) override { notices.push_back({'R', 0}); }
  void OnWaitingForSound(int64_t) override { notices.push_back({'W', 0}); }
  void OnStopped(int64_t) override { notices.push_back({'S', 0}); }
  void OnPosition(const int64_t* ms, int64_t) override { notices.push_back({'P', *ms}); }
  void OnError(int32_t code, int64_t) override { notices.push_back({'E', code}); }
  std::string States() const {
    std::string s;
    for (const Notice& n : notices)
      if (n.what != 'P') s += n.what;
    return s;
  }
  bool Has(char what) const { return States().find(what) != std::string::npos; }
  std::vector<Notice> notices;
};

// Blocks of 100 ms at 8000 Hz: the plain input reads 800 frames at a time.
constexpr int64_t kBlock = 800;

// A block-numbered level: block b (from 0) holds (b + 1) / 100.
float Numbered(int64_t frame, int) { return static_cast<float>(frame / kBlock + 1) / 100.0f; }

class SoundRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = SyntheticProgram{};
    device = &status;
    hints = {{"synthetic", "Synthetic Microphone"}};
    autotrim = false;
    SetSoundInputOpener(&OpenSynthetic);
    SetSoundHintLister(&FixedHints);
    SetSettingsFunctions(&kSettings);
    recorder.listener = &listener;
  }
  void TearDown() override {
    recorder.Stop();
    SetSoundInputOpener(nullptr);
    SetSoundHintLister(nullptr);
    SetSettingsFunctions(nullptr);
  }

  // The plain default entry (kind 0) or the described one (kind 2).
  void UseDevice(int32_t kind, int32_t index) {
    LSoundInputDevice d;
    d.kind = kind;
    d.listIndex = index;
    recorder.SetDevice(d);
  }

  bool Start(int32_t rate, uint8_t channels, int8_t threshold, int64_t silenceMs, uint16_t flags,
             int64_t maximumMs = 0) {
    status.stalled = false;
    status.opens = 0;
    status.starts = 0;
    path = folder.Native("take.wav");
    LAudioSinkRef sink;
    CreateFloatWavFileWriter(&sink, U16(path).c_str(), rate, channels);
    return recorder.Start(sink, &maximumMs, &threshold, &silenceMs, flags);
  }

  // Waits until the device has handed out everything (the plain input is
  // read on the recorder thread, so every block before is written), lets
  // the notices in, stops, and reads the file back.
  std::vector<float> StopWhenDrained() {
    EXPECT_TRUE(PumpUntil([] { return device->stalled.load(); }));
    PumpMessages();
    recorder.Stop();
    return ReadBack();
  }

  std::vector<float> ReadBack() {
    LAudioSourceRef stream;
    OpenWavFileSource(&stream, U16(path).c_str());
    rate = stream->sampleRate;
    return ReadToEnd(stream.get());
  }

  SyntheticStatus status;
  ScratchFolder folder;
  std::string path;
  int32_t rate = 0;
  Listener listener;
  LSoundRecorder recorder;
};

TEST_F(SoundRecorderTest, AtOnceWritesFromTheFirstBlockElseFromTheSixthAndNeverWaitsAgain) {
  struct Case {
    uint16_t flags;
    float first;
    const char* states;
  };
  for (const Case& c : {Case{kRecordAtOnce, 0.01f, "RS"}, Case{0, 0.06f, "WRS"}}) {
    SCOPED_TRACE(c.flags);
    listener.notices.clear();
    program.frames = 12 * kBlock;
    program.value = &Numbered;
    UseDevice(0, 0);
    ASSERT_TRUE(Start(8000, 1, -127, 216000000, c.flags));
    std::vector<float> samples = StopWhenDrained();
    ASSERT_FALSE(samples.empty());
    EXPECT_NEAR(samples.front(), c.first, 1e-4);
    EXPECT_NEAR(samples.back(), 0.12f, 1e-4);
    EXPECT_EQ(samples.size() % kBlock, 0u);
    EXPECT_EQ(listener.States(), c.states);
  }
}

TEST_F(SoundRecorderTest, VoiceActivationKeepsTheSecondHalfOfTheQuietBlockOnlyForSoundInTheFirstHalf) {
  struct Case {
    int64_t soundFrom;  // frame of the seventh block where the sound starts
    size_t preRoll;
  };
  for (const Case& c : {Case{0, kBlock / 2}, Case{kBlock / 2 - 1, kBlock / 2}, Case{kBlock / 2, 0}}) {
    SCOPED_TRACE(c.soundFrom);
    listener.notices.clear();
    const int64_t soundAt = 6 * kBlock + c.soundFrom;
    program.frames = 8 * kBlock;
    program.value = [soundAt](int64_t f, int) { return f >= soundAt ? 0.5f : 0.002f; };
    UseDevice(0, 0);
    ASSERT_TRUE(Start(8000, 1, -20, 216000000, 0));
    std::vector<float> samples = StopWhenDrained();
    // The pre-roll, then the block with sound and the one after it.
    ASSERT_EQ(samples.size(), c.preRoll + 2 * kBlock);
    for (size_t i = 0; i < c.preRoll; ++i) ASSERT_NEAR(samples[i], 0.002f, 1e-4) << i;
    EXPECT_NEAR(samples[c.preRoll + c.soundFrom], 0.5f, 1e-4);
    EXPECT_EQ(listener.States(), "WRS");
  }
}

TEST_F(SoundRecorderTest, ASilenceLimitKeepsItsSilenceThenWaitsAndAutotrimEndsAfterTheLastSound) {
  // Five dropped blocks, one second of sound, four of silence.
  program.frames = 5 * kBlock + 8000 + 32000;
  program.value = [](int64_t f, int) { return f >= 5 * kBlock && f < 5 * kBlock + 8000 ? 0.5f : 0.0f; };
  for (bool trim : {false, true}) {
    SCOPED_TRACE(trim);
    autotrim = trim;
    listener.notices.clear();
    UseDevice(0, 0);
    ASSERT_TRUE(Start(8000, 1, -20, 2000, 0));
    std::vector<float> samples = StopWhenDrained();
    // Without the trim: the second of sound, the 2 s of silence it may keep
    // and the block that went past them. With it: 450 ms after the sound.
    EXPECT_EQ(samples.size(), trim ? 8000u + 3600u : 8000u + 16000u + kBlock);
    // State notices coalesce; the last one is the wait the silence began.
    const std::string states = listener.States();
    EXPECT_EQ(states.front(), 'W');
    EXPECT_EQ(states.substr(states.size() - 2), "WS");
  }
}

TEST_F(SoundRecorderTest, TheMaximumLengthStopsAfterTheBlockPastIt) {
  for (int64_t blocks : {600, 601}) {
    SCOPED_TRACE(blocks);
    listener.notices.clear();
    program.frames = blocks * kBlock;
    program.value = [](int64_t, int) { return 0.25f; };
    UseDevice(0, 0);
    ASSERT_TRUE(Start(8000, 1, -127, 216000000, kRecordAtOnce, 60000));
    ASSERT_TRUE(PumpUntil([] { return device->stalled.load(); }));
    PumpMessages();
    EXPECT_EQ(recorder.State(), blocks == 600 ? kRecorderRecording : kRecorderIdle);
    recorder.Stop();
    EXPECT_EQ(ReadBack().size(), static_cast<size_t>(blocks * kBlock));
    EXPECT_EQ(listener.States(), "RS");
  }
}

TEST_F(SoundRecorderTest, AHeldStartCapturesNothingUntilReleased) {
  program.frames = 3 * kBlock;
  program.value = &Numbered;
  UseDevice(0, 0);
  ASSERT_TRUE(Start(8000, 1, -127, 216000000, kRecordHold | kRecordAtOnce));
  // The thread reported its start before it waited for the release.
  EXPECT_EQ(status.opens.load(), 1);
  EXPECT_EQ(status.starts.load(), 0);
  recorder.Release();
  std::vector<float> samples = StopWhenDrained();
  EXPECT_EQ(samples.size(), static_cast<size_t>(3 * kBlock));
}

TEST_F(SoundRecorderTest, DescribedInputsHaveAnEntryPerChannelOfTheDevice) {
  struct Case {
    int32_t channels;
    const char16_t* last;
  };
  for (const Case& c : {Case{1, u"Channel 1: Mono"}, Case{2, u"Channel 2: Right"}, Case{6, u"Channel 6"}}) {
    program.nativeChannels = c.channels;
    EXPECT_EQ(CountSoundInputChannels(2), c.channels);
    EXPECT_EQ(GetSoundInputChannelName(2, c.channels - 1), c.last);
  }
  EXPECT_EQ(CountSoundInputChannels(1), 1);  // the plain entry: its mixer entry
  hints = {{"missing", "Gone"}};
  EXPECT_EQ(CountSoundInputChannels(2), 2);  // cannot be asked
}

TEST_F(SoundRecorderTest, ADeviceOfTheSameKindChosenWhileRecordingServesTheNextStart) {
  program.frames = 2 * kBlock;
  UseDevice(0, 0);
  ASSERT_TRUE(Start(8000, 1, -127, 216000000, kRecordAtOnce));
  EXPECT_EQ(lastOpened, "default");
  UseDevice(0, 1);  // "synthetic"
  EXPECT_EQ(recorder.State(), kRecorderRecording);
  StopWhenDrained();
  ASSERT_TRUE(Start(8000, 1, -127, 216000000, kRecordAtOnce));
  EXPECT_EQ(lastOpened, "synthetic");
  // Another kind stops the recording at once.
  UseDevice(2, 2);
  EXPECT_EQ(recorder.State(), kRecorderIdle);
}

struct MixerCall {
  std::string pcm;
  int32_t index;
  uint16_t volume;
};
std::vector<MixerCall> mixerCalls;
const LRecordMixerFunctions kTwoSources = {
    [](const char*, std::vector<std::string>* names) { *names = {"Mic", "Line"}; },
    [](const char* pcm, int32_t index, uint16_t volume) {
      mixerCalls.push_back({pcm, index, volume});
      return index < 2;
    }};

TEST_F(SoundRecorderTest, PlainInputsListAndSelectTheRecordMixersSources) {
  SetRecordMixerForTesting(&kTwoSources);
  mixerCalls.clear();
  EXPECT_EQ(CountSoundInputChannels(1), 3);
  EXPECT_EQ(GetSoundInputChannelName(1, 0), u"Windows Record Mixer");
  EXPECT_EQ(GetSoundInputChannelName(1, 1), u"Mic");
  EXPECT_EQ(GetSoundInputChannelName(1, 2), u"Line");
  EXPECT_EQ(GetSoundInputChannelName(1, 3), u"");
  struct Case {
    int8_t level;
    uint16_t volume;
  };
  for (const Case& c : {Case{-128, 0}, Case{-36, 0}, Case{-35, 1424}, Case{0, 51264}, Case{10, 65504}, Case{11, 65535},
                        Case{127, 65535}})
    EXPECT_EQ(RecordMixerVolume(c.level), c.volume) << int{c.level};
  LSoundInputDevice input;
  input.listIndex = 1;
  input.channelEntry = 0;  // the mixer itself: left alone
  EXPECT_FALSE(ApplyRecordMixerSelection(input, 0));
  input.channelEntry = 2;
  EXPECT_TRUE(ApplyRecordMixerSelection(input, -10));
  input.kind = 2;  // described entries have no record mixer
  input.listIndex = 2;
  EXPECT_FALSE(ApplyRecordMixerSelection(input, 0));
  ASSERT_EQ(mixerCalls.size(), 1u);
  EXPECT_EQ(mixerCalls[0].pcm, "synthetic");
  EXPECT_EQ(mixerCalls[0].index, 1);
  EXPECT_EQ(mixerCalls[0].volume, 51264 - 14240);
  SetRecordMixerForTesting(nullptr);
}

TEST_F(SoundRecorderTest, ThresholdsAndTheirSilenceLevel) {
  EXPECT_EQ(RecordLowThreshold(-123), -127);
  EXPECT_EQ(RecordLowThreshold(-122), -126);
  EXPECT_EQ(RecordLowThreshold(-20), -24);
}

TEST_F(SoundRecorderTest, TheRingInputRecordsEveryFrameInTheDevicesFormat) {
  // The sink asks 44100 Hz stereo; the device takes 48000 Hz only, so the
  // sink is adapted and the file keeps its own format.
  program.rates = {48000};
  program.nativeRate = 48000;
  program.nativeChannels = 2;
  program.frames = 48000;
  program.piece = 333;
  program.value = [](int64_t f, int c) { return 0.5f * std::sin(0.01f * static_cast<float>(f) + static_cast<float>(c)); };
  UseDevice(2, 2);  // "[CoreAudio] Synthetic Microphone"
  ASSERT_TRUE(Start(44100, 2, -127, 216000000, kRecordAtOnce));
  ASSERT_TRUE(PumpUntil([&] { return recorder.EndPosition() >= 1000; }));
  recorder.Stop();
  std::vector<float> samples = ReadBack();
  EXPECT_EQ(rate, 44100);
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2.0, 44100.0, 64.0);
  EXPECT_EQ(recorder.input.ring.droppedFrames.load(), 0);
}

TEST_F(SoundRecorderTest, AStalledInputEndsWithError7AndKeepsWhatWasWritten) {
  for (int32_t kind : {0, 2}) {
    SCOPED_TRACE(kind);
    listener.notices.clear();
    program.frames = 4000;
    program.value = [](int64_t, int) { return 0.25f; };
    UseDevice(kind, kind == 2 ? 2 : 0);
    // Long beside the device's tight delivery: only the stall outlasts them.
    recorder.input.ring.dataWaitMs = 500;
    recorder.input.block.blockWaitMs = 500;
    ASSERT_TRUE(Start(8000, 2, -127, 216000000, kRecordAtOnce));
    ASSERT_TRUE(PumpUntil([&] { return listener.Has('E'); }));
    EXPECT_EQ(listener.notices.back().what, 'E');
    EXPECT_EQ(listener.notices.back().value, kRecordErrorStalled);
    EXPECT_EQ(recorder.State(), kRecorderIdle);
    EXPECT_EQ(ReadBack().size(), 8000u);
  }
}

TEST_F(SoundRecorderTest, AFailingDeviceEndsWithError6) {
  program.frames = 800;
  program.failAtEnd = true;
  UseDevice(2, 2);
  ASSERT_TRUE(Start(8000, 1, -127, 216000000, kRecordAtOnce));
  ASSERT_TRUE(PumpUntil([&] { return listener.Has('E'); }));
  EXPECT_EQ(listener.notices.back().value, kRecordErrorCapture);
}

TEST_F(SoundRecorderTest, ASilentLoopbackReadsEmptyBlocksAndGoesOn) {
  hints.push_back({"monitor", "Monitor of Built-in Audio"});
  UseDevice(0, 0);
  LSoundInputDevice streaming;
  FindSoundInputDevice(streaming, u"Record Streaming Audio", 0);
  ASSERT_EQ(streaming.kind, 2);
  recorder.SetDevice(streaming);
  recorder.input.ring.dataWaitMs = 20;
  ASSERT_TRUE(Start(8000, 2, -127, 216000000, kRecordAtOnce));
  ASSERT_TRUE(PumpUntil([&] { return recorder.input.ring.emptyBlocks.load() >= 3; }));
  PumpMessages();
  EXPECT_FALSE(listener.Has('E'));
  EXPECT_EQ(recorder.State(), kRecorderRecording);
  recorder.Stop();
  EXPECT_TRUE(ReadBack().empty());
}

TEST_F(SoundRecorderTest, MissingDevicesAndFailedSinksAreRefused) {
  // No monitor among the inputs: the streaming entry has no device.
  LSoundInputDevice streaming;
  FindSoundInputDevice(streaming, u"Record Streaming Audio", 0);
  recorder.SetDevice(streaming);
  EXPECT_FALSE(Start(8000, 2, -127, 0, kRecordAtOnce));
  EXPECT_EQ(recorder.input.Error(), kRecordErrorNoDevice);
  // A PCM that does not open.
  hints = {{"missing", "Gone"}};
  UseDevice(0, 1);
  EXPECT_FALSE(Start(8000, 2, -127, 0, kRecordAtOnce));
  // A device that takes none of the sink's rates, and a failed sink.
  hints = {{"synthetic", "Synthetic Microphone"}};
  program.rates = {96000};
  UseDevice(0, 1);
  EXPECT_FALSE(Start(8000, 2, -127, 0, kRecordAtOnce));
  EXPECT_EQ(recorder.input.Error(), kRecordErrorFormat);
  int64_t none = 0;
  int8_t threshold = -127;
  EXPECT_FALSE(recorder.Start(CreateNullAudioSink(), &none, &threshold, &none, kRecordAtOnce));
  EXPECT_EQ(listener.States(), "");
}

TEST_F(SoundRecorderTest, APlainDeviceRefusingTheSinksFormatIsSearchedAndTheSinkAdapted) {
  program.rates = {22050};
  program.maxChannels = 1;
  program.frames = 22050;
  program.value = [](int64_t, int) { return 0.125f; };
  UseDevice(0, 0);
  ASSERT_TRUE(Start(8000, 2, -127, 216000000, kRecordAtOnce));
  EXPECT_EQ(status.rate.load(), 22050);
  EXPECT_EQ(status.channels.load(), 1);
  std::vector<float> samples = StopWhenDrained();
  EXPECT_EQ(rate, 8000);
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2.0, 8000.0, 32.0);
}

}  // namespace
