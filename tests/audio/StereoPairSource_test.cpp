/*
 * Checks how two streams are joined into one stereo stream, and how a stream is brought to a given
 * rate and channel count. MemorySource supplies frames whose values name their position and
 * channel, and counts the control questions it gets. For the pairing tests a Converter object
 * registers FakeConverter, which records each request in gCalls and wraps the stream in a
 * FirstChannel. The last test clears that hook instead, to reach the default converters. The hook
 * and gCalls are global, so a Converter must be alive before a pair is built.
 */
#include "audio/StereoPairSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/AudioStream.h"
#include "audio/SourceFormatAdapter.h"

namespace {

// A stream over samples in memory: sample i of channel c is value(i, c).
class MemorySource : public LAudioSource {
 public:
  MemorySource(int32_t rate, uint8_t channelCount, int64_t frames, float base) : frames(frames), base(base) {
    sampleRate = rate;
    channels = channelCount;
  }
  void Read(float* buffer, int64_t n) override {
    for (int64_t i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) {
        int64_t f = position + i;
        // Frames outside the range, negative ones included, read as silence. The quarter added per
        // channel shows which channel a value came from.
        buffer[i * channels + c] = f >= 0 && f < frames ? base + static_cast<float>(f) + 0.25f * c : 0.0f;
      }
    }
    position += n;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return frames; }
  void Seek(int64_t frame) override { position = frame; }
  bool Control(int32_t code, void*, int64_t) override {
    // The question is counted even when the answer is no, so a test can see that a stream was
    // asked. With handles left at -1 it refuses the mute and gain codes used here.
    ++asked;
    return code == handles;
  }
  int64_t position = 0, frames;
  float base;
  int32_t handles = -1;
  int asked = 0;
};

struct ConverterCall {
  int32_t rate;
  uint8_t channels;
};
// The hook is a plain function pointer and can carry no state of its own, so the calls are kept in
// a global.
std::vector<ConverterCall> gCalls;

// Stands in for the rate and channel converters: keeps the first channel
// and relabels the format (enough to see where conversion was asked for).
class FirstChannel : public LAudioSource {
 public:
  FirstChannel(LAudioSourceRef input, int32_t rate) : input(input) {
    sampleRate = rate;
    channels = 1;
  }
  void Read(float* buffer, int64_t n) override {
    // The input is read at its own channel count, so the temporary buffer is larger than the
    // caller's: 3 frames of a stereo input need 6 floats for 3 delivered.
    std::vector<float> all(static_cast<size_t>(n) * input->channels);
    input->Read(all.data(), n);
    for (int64_t i = 0; i < n; ++i) buffer[i] = all[i * input->channels];
  }
  int64_t GetPosition() override { return input->GetPosition(); }
  int64_t GetLength() override { return input->GetLength(); }
  void Seek(int64_t f) override { input->Seek(f); }
  bool Control(int32_t code, void* data, int64_t extra) override { return input->Control(code, data, extra); }
  LAudioSourceRef input;
};

void FakeConverter(int32_t rate, uint8_t channels, LAudioSourceRef* source) {
  gCalls.push_back({rate, channels});
  *source = LAudioSourceRef(new FirstChannel(*source, rate));
}

struct Converter {
  Converter() {
    gCalls.clear();
    SetSourceFormatConverter(&FakeConverter);
  }
  // Unregisters the fake even when an ASSERT leaves the test early, so later tests do not get it.
  ~Converter() { SetSourceFormatConverter(nullptr); }
};

TEST(LStereoPairSource, TheFirstStreamGoesLeftAndTheSecondIsBroughtToItsFormatOnTheRight) {
  Converter registered;
  auto* left = new MemorySource(44100, 1, 10000, 0.0f);
  auto* right = new MemorySource(22050, 2, 20000, 100000.0f);
  // The pair owns both streams, but the raw pointers stay usable while it lives; the test changes
  // and inspects the sources through them.
  left->peakBound = 0.5f;
  LStereoPairSource pair{LAudioSourceRef(left), LAudioSourceRef(right)};
  ASSERT_EQ(gCalls.size(), 1u);  // the mono first stream needs nothing
  EXPECT_EQ(gCalls[0].rate, 44100);
  EXPECT_EQ(gCalls[0].channels, 1);
  EXPECT_EQ(pair.sampleRate, 44100);
  EXPECT_EQ(pair.channels, 2);
  EXPECT_EQ(pair.peakBound, 0.5f);
  EXPECT_EQ(pair.state, kAudioStateUsable);
  // The first stream sets the length: the second has 20000 frames.
  EXPECT_EQ(pair.GetLength(), 10000);

  // Starting two frames early puts source frame 0 at output frame 2, so output frame 8999 is
  // source frame 8997. The position afterwards is -2 + 9000 = 8998.
  pair.Seek(-2);
  std::vector<float> out(2 * 9000);
  pair.Read(out.data(), 9000);  // more than one pass of 8192
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2 * 2], 0.0f);             // left frame 0
  EXPECT_EQ(out[2 * 2 + 1], 100000.0f);    // right frame 0, first channel
  EXPECT_EQ(out[2 * 8999], 8997.0f);
  EXPECT_EQ(out[2 * 8999 + 1], 108997.0f);
  EXPECT_EQ(pair.GetPosition(), 8998);

  right->handles = kAudioControlClipMute;
  EXPECT_TRUE(pair.Control(kAudioControlClipMute, nullptr, 0));
  // The first stream refused and the second accepted, so the question has to travel on after a
  // refusal, here through the FirstChannel wrapper as well.
  EXPECT_EQ(left->asked, 1);
  EXPECT_EQ(right->asked, 1);
  EXPECT_FALSE(pair.Control(kAudioControlClipGains, nullptr, 0));
}

TEST(LStereoPairSource, AMissingSideIsSilenceAndTwoUnusableInputsGiveState2) {
  Converter registered;
  LStereoPairSource leftOnly{LAudioSourceRef(new MemorySource(8000, 1, 100, 1.0f)), LAudioSourceRef()};
  EXPECT_EQ(leftOnly.state, kAudioStateUsable);
  float out[6];
  leftOnly.Read(out, 3);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[4], 3.0f);
  EXPECT_EQ(out[5], 0.0f);

  LStereoPairSource rightOnly{LAudioSourceRef(), LAudioSourceRef(new MemorySource(44100, 1, 50, 5.0f))};
  EXPECT_EQ(rightOnly.sampleRate, 44100);
  EXPECT_EQ(rightOnly.GetLength(), 50);

  LStereoPairSource neither{LAudioSourceRef::CreateSilence(kAudioStateFileNotOpened), LAudioSourceRef()};
  EXPECT_EQ(neither.state, kAudioStateSourceMissing);
  // Filled with 9 first, so the zeros below must have been written by Read.
  std::fill(out, out + 6, 9.0f);
  neither.Read(out, 3);
  for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(AdaptSourceFormat, ByDefaultStreamsGoToTheRateAndChannelConverters) {
  SetSourceFormatConverter(nullptr);
  LAudioSourceRef match(new MemorySource(48000, 2, 10, 0.0f));
  LAudioSource* kept = match.get();
  AdaptSourceFormat(48000, 2, &match);
  // A stream that already fits is left alone: the very same object comes back, with nothing
  // wrapped around it.
  EXPECT_EQ(match.get(), kept);
  AdaptSourceFormat(44100, 1, &match);
  EXPECT_NE(match.get(), kept);
  EXPECT_EQ(match->sampleRate, 44100);
  EXPECT_EQ(match->channels, 1);
  EXPECT_EQ(match->state, kAudioStateUsable);
  LAudioSourceRef empty;
  AdaptSourceFormat(44100, 1, &empty);
  EXPECT_FALSE(empty);
}

}  // namespace
